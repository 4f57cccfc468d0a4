// InstanceProbe: a bounded probe of the single-instance socket.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/ipc_channel.h"

namespace {

// The toolkit's IPC message codes (fixed by its wire protocol).
constexpr std::uint8_t kIpcConnect = 10;
// Sent as a single byte, without a topic, once the server has accepted the connection.
constexpr std::uint8_t kIpcDisconnect = 11;

using Clock = std::chrono::steady_clock;

// The fraction of a millisecond is dropped: 0.9 ms left counts as 0, and the next poll returns at
// once.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// False covers both a deadline that passed and a poll that failed for a reason other than a
// signal; callers treat the two alike.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, MsLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// The socket is non-blocking, so send may take just part of the bytes. `sent` marks where the next
// call goes on, and a full buffer leads to a wait for room rather than a busy loop. False can mean
// that a part went out already.
bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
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

// The connect request: the code, then the topic as the toolkit's data streams write a string
// (32-bit little-endian byte count, then UTF-8).
std::string ConnectRequest(const wxString& topic) {
    // The length counts UTF-8 bytes, not characters: a topic of one "é" counts as 2. The buffer is
    // held in a local because the count and the append below both use it.
    const wxScopedCharBuffer utf8 = topic.utf8_str();
    const std::uint32_t n = static_cast<std::uint32_t>(utf8.length());
    std::string request(1, static_cast<char>(kIpcConnect));
    // Lowest byte first, whatever the byte order of the machine: 300 is 0x12C and goes out as 2C
    // 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) request += static_cast<char>((n >> shift) & 0xff);
    request.append(utf8.data(), utf8.length());
    return request;
}

// Absent means that no connection came about. Once connected, a failure, a hang-up, a wrong code
// or a passed deadline gives Silent instead, so a caller can tell a stuck server from none.
InstanceProbe::Answer Converse(int fd, const std::string& path, const wxString& topic,
                            Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return InstanceProbe::Answer::Absent;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A full backlog: the server is there but not accepting.
        if (errno != EAGAIN && errno != EINPROGRESS) return InstanceProbe::Answer::Absent;
        if (!WaitFor(fd, POLLOUT, deadline)) return InstanceProbe::Answer::Silent;
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) return InstanceProbe::Answer::Absent;
    }
    if (!SendAll(fd, ConnectRequest(topic), deadline)) return InstanceProbe::Answer::Silent;
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) return InstanceProbe::Answer::Silent;
        std::uint8_t reply = 0;
        const ssize_t n = recv(fd, &reply, 1, 0);
        if (n == 1) {
            // The first byte decides: any code but the connect code counts as no proper answer.
            if (reply != kIpcConnect) return InstanceProbe::Answer::Silent;
            // The result is ignored on purpose: the server has answered by now, and a failed
            // goodbye does not change that.
            SendAll(fd, std::string(1, static_cast<char>(kIpcDisconnect)), deadline);
            return InstanceProbe::Answer::Connected;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return InstanceProbe::Answer::Silent;
    }
}

} // namespace

// `service` goes into the socket address as it is, so it has to be the path of the socket file,
// not a bare name to be looked up.
InstanceProbe::Answer InstanceProbe::Probe(const wxString& service, const wxString& topic,
                                     int timeoutMs) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::Absent;
    const Answer answer = Converse(fd, std::string(service.fn_str()), topic,
                                   Clock::now() + std::chrono::milliseconds(timeoutMs));
    close(fd);
    return answer;
}
