// InstanceClient: one request to the running instance, every step bounded.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/ipc_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait without end". A deadline already
// past thus makes poll look once and return.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A signal that interrupts poll restarts it with the time still left, so interruptions cannot
// stretch the wait. True may also mean an error or a hang-up on the socket; the send or recv that
// follows finds out which.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, MsLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, whose default
        // action ends the process; with it, send fails and the function returns false.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

InstanceClient::Answer Converse(int fd, const std::string& path, const IpcRequest& request,
                               Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field, so that the zeroed address keeps a NUL after it: a
    // field of 108 bytes takes a path of up to 107.
    if (path.size() >= sizeof address.sun_path) return InstanceClient::Answer::Absent;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A full backlog: the server is there but not accepting.
        if (errno != EAGAIN && errno != EINPROGRESS) return InstanceClient::Answer::Absent;
        if (!WaitFor(fd, POLLOUT, deadline)) return InstanceClient::Answer::Silent;
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) return InstanceClient::Answer::Absent;
    }
    if (!SendAll(fd, FormatRequest(request), deadline)) return InstanceClient::Answer::Silent;
    // One short line back; a longer one is no answer of this program's.
    std::string line;
    // Taking one byte at a time lets the loop stop right at the newline. Each pass waits against
    // the same deadline, so a server that trickles its reply gains no extra time.
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) return InstanceClient::Answer::Silent;
        char c = 0;
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n == 1) {
            if (c == '\n') break;
            line += c;
            // 32 characters before the newline still pass; the 33rd ends the exchange.
            if (line.size() > kMaxRequestBytes) return InstanceClient::Answer::Silent;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return InstanceClient::Answer::Silent;
        }
    }
    const std::optional<IpcReply> reply = ParseReply(line);
    if (!reply) return InstanceClient::Answer::Silent;
    return *reply == IpcReply::Taken ? InstanceClient::Answer::Taken
                                     : InstanceClient::Answer::Refused;
}

} // namespace

// The deadline is fixed once, here, and connecting, sending and reading share it: with 1000 ms, a
// send that takes 300 leaves 700 for the reply. Converse returns from many places without closing
// the descriptor, which stays owned by this function.
InstanceClient::Answer InstanceClient::Send(const wxString& path, const IpcRequest& request,
                                            int timeoutMs) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::Absent;
    const Answer answer = Converse(fd, std::string(path.fn_str()), request,
                                   Clock::now() + std::chrono::milliseconds(timeoutMs));
    close(fd);
    return answer;
}
