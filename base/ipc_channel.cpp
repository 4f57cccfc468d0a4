#include "base/ipc_channel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <glib.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* RefusalText(InstanceServer::Refusal why) {
    switch (why) {
    case InstanceServer::Refusal::OtherUser:
        return "it comes from another user";
    case InstanceServer::Refusal::TooManyClients:
        return "too many are under way";
    case InstanceServer::Refusal::NotUnderstood:
        return "the request is not one this program knows";
    case InstanceServer::Refusal::TooLong:
        return "the request is too long";
    case InstanceServer::Refusal::TooSlow:
        return "no request came in time";
    case InstanceServer::Refusal::HungUp:
        return "the client hung up before its request was whole";
    case InstanceServer::Refusal::MadeRoom:
        return "it sent nothing, and a new client needed its place";
    }
    return "";
}

// A payload for the per-client timeout: the server and the client's socket.
struct TimeoutOf {
    InstanceServer* server;
    int fd;
};

} // namespace

InstanceServer::~InstanceServer() { Close(); }

void InstanceServer::Close() {
    while (!m_clients.empty()) Drop(m_clients.begin()->first);
    if (m_listenWatch) g_source_remove(m_listenWatch);
    m_listenWatch = 0;
    if (m_listen >= 0) close(m_listen);
    m_listen = -1;
    // The socket goes with the instance, unless another has put its own in its place since.
    struct stat st{};
    if (!m_file.empty() && lstat(m_file.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_dev == m_fileDev && st.st_ino == m_fileIno)
        unlink(m_file.c_str());
    m_file.clear();
}

bool InstanceServer::Create(const wxString& path) {
    const std::string file(path.fn_str());
    // Made under a name of its own beside the path, then renamed over whatever is there: a
    // socket left by an instance that was killed, or a file that has no business there.
    const std::string fresh = file + "." + std::to_string(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fresh.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "quietlight: the socket path %s is too long\n", file.c_str());
        return false;
    }
    std::memcpy(address.sun_path, fresh.data(), fresh.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // One of this process's own, from an earlier attempt.
    struct stat st{};
    if (lstat(fresh.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(fresh.c_str());
    const bool wasOther = lstat(file.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode);
    // Only this user may connect (the folder is private too; the peer is checked all the same).
    const mode_t before = umask(077);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(before);
    const bool served = bound && listen(fd, static_cast<int>(kMaxClients)) == 0 &&
                        rename(fresh.c_str(), file.c_str()) == 0;
    if (!served) {
        std::fprintf(stderr, "quietlight: cannot serve %s: %s\n", file.c_str(),
                     std::strerror(errno));
        if (bound) unlink(fresh.c_str());
        close(fd);
        return false;
    }
    if (wasOther)
        std::fprintf(stderr, "quietlight: %s was not a socket; it is replaced by this "
                             "program's\n", file.c_str());
    m_listen = fd;
    if (lstat(file.c_str(), &st) == 0) {
        m_file = file;
        m_fileDev = st.st_dev;
        m_fileIno = st.st_ino;
    }
    m_listenWatch = g_unix_fd_add(fd, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(OnListenReady),
                                  this);
    return true;
}

int InstanceServer::OnListenReady(int /*fd*/, unsigned /*condition*/, void* self) {
    static_cast<InstanceServer*>(self)->Accept();
    return G_SOURCE_CONTINUE;
}

void InstanceServer::Accept() {
    for (;;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (EAGAIN), or the client went already
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            std::fprintf(stderr, "quietlight: refused a client of the instance channel (uid %u): "
                                 "%s\n", static_cast<unsigned>(peer.uid),
                         RefusalText(Refusal::OtherUser));
            close(fd);
            continue;
        }
        if (m_clients.size() >= kMaxClients && !MakeRoom()) {
            std::fprintf(stderr, "quietlight: refused a client of the instance channel: %s\n",
                         RefusalText(Refusal::TooManyClients));
            close(fd);
            continue;
        }
        Client& client = m_clients[fd];
        client.arrival = ++m_arrivals;
        client.readWatch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                         reinterpret_cast<GUnixFDSourceFunc>(OnClientReady), this);
        client.timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, kClientTimeoutMs, OnClientTimeout,
                                            new TimeoutOf{this, fd},
                                            [](gpointer data) { delete static_cast<TimeoutOf*>(data); });
    }
}

int InstanceServer::OnClientReady(int fd, unsigned /*condition*/, void* self) {
    auto* server = static_cast<InstanceServer*>(self);
    // The client may be dropped here, and its watch with it: the source is removed by Drop.
    const unsigned watch = server->m_clients.count(fd) ? server->m_clients[fd].readWatch : 0;
    server->Read(fd);
    return server->m_clients.count(fd) && server->m_clients[fd].readWatch == watch
               ? G_SOURCE_CONTINUE
               : G_SOURCE_REMOVE;
}

int InstanceServer::OnClientTimeout(void* data) {
    const auto* of = static_cast<TimeoutOf*>(data);
    auto it = of->server->m_clients.find(of->fd);
    if (it != of->server->m_clients.end()) {
        it->second.timeout = 0;  // this source ends as it returns
        of->server->Refuse(of->fd, Refusal::TooSlow);
    }
    return G_SOURCE_REMOVE;
}

void InstanceServer::Read(int fd) {
    auto it = m_clients.find(fd);
    if (it == m_clients.end()) return;
    Client& client = it->second;
    // One byte past the bound is enough to know the line is too long; no more is ever read.
    char buffer[kMaxRequestBytes + 1];
    const std::size_t room = sizeof buffer - client.received.size();
    const ssize_t n = recv(fd, buffer, room, 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        Refuse(fd, Refusal::HungUp);
        return;
    }
    if (n == 0) {
        Refuse(fd, Refusal::HungUp);
        return;
    }
    client.received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = client.received.find('\n');
    if (end == std::string::npos) {
        if (client.received.size() >= kMaxRequestBytes) Refuse(fd, Refusal::TooLong);
        return;
    }
    // The line is the whole request: anything after it is not part of one.
    if (end + 1 != client.received.size()) {
        Refuse(fd, Refusal::NotUnderstood);
        return;
    }
    Answer(fd, client.received.substr(0, end));
}

void InstanceServer::Answer(int fd, const std::string& line) {
    const std::optional<IpcRequest> request = ParseRequest(line);
    if (!request) {
        Refuse(fd, Refusal::NotUnderstood);
        return;
    }
    const IpcReply reply = m_handler ? m_handler(*request) : IpcReply::Refused;
    // A few bytes into an empty socket buffer: they go at once, or the client is gone.
    const std::string text = FormatReply(reply);
    send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    Drop(fd);
}

void InstanceServer::Refuse(int fd, Refusal why) {
    std::fprintf(stderr, "quietlight: refused a client of the instance channel: %s\n",
                 RefusalText(why));
    if (why == Refusal::NotUnderstood || why == Refusal::TooLong) {
        const std::string text = FormatReply(IpcReply::Refused);
        send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    Drop(fd);
}

bool InstanceServer::MakeRoom() {
    int oldest = -1;
    std::uint64_t oldestArrival = 0;
    for (const auto& [fd, client] : m_clients) {
        // Bytes waiting to be read count as sent: the client is speaking, only not heard yet.
        int waiting = 0;
        if (!client.received.empty() || ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0)
            continue;
        if (oldest < 0 || client.arrival < oldestArrival) {
            oldest = fd;
            oldestArrival = client.arrival;
        }
    }
    if (oldest < 0) return false;
    Refuse(oldest, Refusal::MadeRoom);
    return true;
}

void InstanceServer::Drop(int fd) {
    auto it = m_clients.find(fd);
    if (it == m_clients.end()) return;
    if (it->second.readWatch) g_source_remove(it->second.readWatch);
    if (it->second.timeout) g_source_remove(it->second.timeout);
    m_clients.erase(it);
    close(fd);
}
