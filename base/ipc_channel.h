#pragma once
// The single-instance channel: the running instance serves a Unix-domain socket in the user's
// private runtime folder (base/instance_identity.h names it); a starting instance, or a command
// from the command line, speaks to it there (base/ipc_client.h; base/ipc_request.h holds the
// requests).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <wx/string.h>

#include "base/ipc_request.h"

// The running instance's side. Everything happens on the event loop and nothing there waits:
// the sockets are non-blocking, a client has kClientTimeoutMs to send its line, a line may be
// kMaxRequestBytes long, and kMaxClients may be under way at once; when they are, the oldest
// that has sent nothing yet makes room for the new one, so that connections left open and
// silent cannot keep commands out. A client of another user, a request not understood, one too
// long or too slow is refused, with a line on stderr.
class InstanceServer {
public:
    using Handler = std::function<IpcReply(const IpcRequest&)>;

    static constexpr int kClientTimeoutMs = 2000;
    static constexpr std::size_t kMaxClients = 8;

    InstanceServer() = default;
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Serves the socket at `path`, taking the place of any file there but a folder (the caller
    // holds the instance lock or found nobody answering): the new socket is made beside it and
    // renamed over it, so the path never names nothing. A file there that was no socket is
    // named on stderr. False, with a line on stderr, when it cannot.
    bool Create(const wxString& path);
    // Stops serving and removes the socket file, unless another has put its own in its place.
    void Close();
    // Each request understood goes to `handler`, on the event loop; its answer goes back.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    // Why a client's connection ended without a request being carried out.
    enum class Refusal {
        OtherUser, TooManyClients, NotUnderstood, TooLong, TooSlow, HungUp, MadeRoom
    };

private:
    struct Client {
        // In the order they came: the oldest silent one makes room for a new one.
        std::uint64_t arrival = 0;
        std::string received;
        unsigned readWatch = 0;
        unsigned timeout = 0;
    };

    static int OnListenReady(int fd, unsigned condition, void* self);
    static int OnClientReady(int fd, unsigned condition, void* self);
    static int OnClientTimeout(void* data);
    void Accept();
    void Read(int fd);
    void Answer(int fd, const std::string& line);
    void Refuse(int fd, Refusal why);
    void Drop(int fd);
    // Drops the oldest client that has sent nothing; false when every one has.
    bool MakeRoom();

    Handler m_handler;
    int m_listen = -1;
    // The socket file this server made, to remove as it ends.
    std::string m_file;
    dev_t m_fileDev = 0;
    ino_t m_fileIno = 0;
    unsigned m_listenWatch = 0;
    std::map<int, Client> m_clients;
    std::uint64_t m_arrivals = 0;
};
