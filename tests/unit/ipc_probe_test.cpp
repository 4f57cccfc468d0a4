#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "base/ipc_channel.h"
#include "temp_dir.h"

namespace {

int Listen(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string ReadExactly(int fd, size_t n) {
    std::string bytes;
    char c;
    while (bytes.size() < n && read(fd, &c, 1) == 1) bytes += c;
    return bytes;
}

} // namespace

// The running instance's side is the toolkit's socket server; this stands in for it byte for
// byte: the connect code 10, the topic as a 32-bit little-endian length and UTF-8, the reply.
TEST(IpcProbe, SpeaksTheToolkitsHandshakeAndKeepsItsBound) {
    TempDir dir;
    InstanceProbe client;
    EXPECT_EQ(client.Probe(dir / "nobody", "running", 300), InstanceProbe::Answer::Absent);

    enum Peer { Replies, HoldsOn, NeverAccepts };
    struct Case {
        Peer peer;
        std::uint8_t reply;
        InstanceProbe::Answer expected;
    } cases[] = {
        {Replies, 10, InstanceProbe::Answer::Connected},
        {Replies, 9, InstanceProbe::Answer::Silent},     // the server refused the topic
        {HoldsOn, 0, InstanceProbe::Answer::Silent},     // reads the request, says nothing
        {NeverAccepts, 0, InstanceProbe::Answer::Silent},  // a stopped process
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("server" + std::to_string(n++));
        const int server = Listen(path);
        ASSERT_GE(server, 0);
        std::string request, after;
        std::thread peer([&] {
            if (c.peer == NeverAccepts) return;
            const int conversation = accept(server, nullptr, nullptr);
            request = ReadExactly(conversation, 12);
            if (c.peer == Replies) write(conversation, &c.reply, 1);
            // Until the probe hangs up (when it gave up waiting, for HoldsOn).
            after = ReadExactly(conversation, 2);
            close(conversation);
        });
        EXPECT_EQ(client.Probe(path, "running", 300), c.expected) << n;
        peer.join();
        close(server);
        if (c.peer == NeverAccepts) continue;
        EXPECT_EQ(request, std::string("\x0a\x07\x00\x00\x00running", 12));
        if (c.expected == InstanceProbe::Answer::Connected) {
            EXPECT_EQ(after, "\x0b");  // the disconnect code
        }
    }
}
