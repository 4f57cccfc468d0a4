#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <glib.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/ipc_channel.h"
#include "base/ipc_client.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most the field's size less one is copied into a zeroed structure, so the path stays
    // terminated; a longer one would be cut.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int Listen(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // The kernel completes a connection to a listening socket before accept, so even the peer that
    // does not accept is reached by connect.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs the default main context, as the program's event loop does, until `done` or `seconds`.
template <typename Done>
bool LoopUntil(Done done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        // FALSE keeps the iteration from blocking, so the deadline is looked at even when no event
        // comes; the sleep keeps the loop from spinning.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

IpcRequest Request(IpcCommand command, int minutes = 0) {
    IpcRequest request;
    request.command = command;
    request.minutes = minutes;
    return request;
}

} // namespace

TEST(IpcRequest, OnlyTheKnownLinesAreRequests) {
    struct Case {
        const char* line;
        bool ok;
        IpcCommand command;
        int minutes;
    } cases[] = {
        {"running", true, IpcCommand::Running, 0}, {"dim-now", true, IpcCommand::DimNow, 0},
        {"pause 30", true, IpcCommand::Pause, 30}, {"pause 1440", true, IpcCommand::Pause, 1440},
        {"resume", true, IpcCommand::Resume, 0},   {"quit", true, IpcCommand::Quit, 0},
        {"pause", false, {}, 0},       {"pause 0", false, {}, 0},   {"pause 1441", false, {}, 0},
        {"pause -5", false, {}, 0},    {"pause 5x", false, {}, 0},  {"pause  5", false, {}, 0},
        {"quit now", false, {}, 0},    {"QUIT", false, {}, 0},      {"", false, {}, 0},
        {"open", false, {}, 0},        {"pause 99999999999", false, {}, 0},
    };
    for (const Case& c : cases) {
        // Minutes from 1 to 1440 are taken, with exactly one space before them; the line is parsed
        // without the newline that FormatRequest adds. An accepted line must come back unchanged.
        const std::optional<IpcRequest> request = ParseRequest(c.line);
        ASSERT_EQ(request.has_value(), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(request->command, c.command) << c.line;
        EXPECT_EQ(request->minutes, c.minutes) << c.line;
        EXPECT_EQ(FormatRequest(*request), std::string(c.line) + "\n");
    }
}

// The client against peers that do not answer as the program does: every case within its bound.
TEST(IpcChannel, ClientKeepsItsBound) {
    TempDir dir;
    EXPECT_EQ(InstanceClient().Send(dir / "nobody", Request(IpcCommand::Running), 300),
              InstanceClient::Answer::Absent);
    enum Peer { Garbles, HoldsOn, NeverAccepts };
    for (const Peer peer : {Garbles, HoldsOn, NeverAccepts}) {
        const std::string path = dir / ("server" + std::to_string(peer));
        const int server = Listen(path);
        ASSERT_GE(server, 0);
        std::thread thread([&] {
            if (peer == NeverAccepts) return;
            const int conversation = accept(server, nullptr, nullptr);
            // A bare newline is a complete but empty answer, which counts as Silent too. The
            // negation consumes the result of write to avoid a warning.
            if (peer == Garbles) (void)!write(conversation, "\x0a", 1);
            char c;
            // The read ends when the client closes its end; the join below relies on that.
            while (read(conversation, &c, 1) == 1) {}  // until the client hangs up
            close(conversation);
        });
        const auto start = Clock::now();
        EXPECT_EQ(InstanceClient().Send(path, Request(IpcCommand::DimNow), 300),
                  InstanceClient::Answer::Silent) << peer;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << peer;
        thread.join();
        close(server);
    }
}

// The server on the event loop: answers the known requests, refuses the rest, and a silent client
// or one sending a megabyte holds nobody else up.
TEST(IpcChannel, ServerAnswersAndNeverWaitsForAClient) {
    TempDir dir;
    const std::string path = dir / "service";
    InstanceServer server;
    std::vector<IpcRequest> handled;
    IpcReply next = IpcReply::Taken;
    server.SetHandler([&](const IpcRequest& request) {
        handled.push_back(request);
        return next;
    });
    ASSERT_TRUE(server.Create(path));

    // Send waits for the reply, and the reply comes from this thread's loop, so calling it here
    // directly would leave it waiting until its timeout. The answer is read after the join, which
    // orders that read after the thread's write.
    auto ask = [&](IpcRequest request) {
        std::atomic<bool> done{false};
        InstanceClient::Answer answer{};
        std::thread client([&] {
            answer = InstanceClient().Send(path, request, 2000);
            done = true;
        });
        EXPECT_TRUE(LoopUntil([&] { return done.load(); }, 5));
        client.join();
        return answer;
    };
    EXPECT_EQ(ask(Request(IpcCommand::Pause, 5)), InstanceClient::Answer::Taken);
    next = IpcReply::Refused;
    EXPECT_EQ(ask(Request(IpcCommand::DimNow)), InstanceClient::Answer::Refused);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].command, IpcCommand::Pause);
    EXPECT_EQ(handled[0].minutes, 5);
    EXPECT_EQ(handled[1].command, IpcCommand::DimNow);
    next = IpcReply::Taken;

    // One that connects and stops in the middle of its line, one that sends a megabyte without a newline, one
    // that sends a line not understood: a good request meanwhile is answered at once.
    const int silent = Connect(path);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(write(silent, "dim", 3), 3);  // the start of a request, never finished
    std::atomic<bool> floodDone{false};
    std::thread flood([&] {
        const int fd = Connect(path);
        const std::string megabyte(1 << 20, 'x');
        std::size_t sent = 0;
        while (sent < megabyte.size()) {
            // MSG_NOSIGNAL turns a write to a closed socket into an error; otherwise SIGPIPE would
            // end the test program. A send may take part of the data, so the loop advances by what
            // went.
            const ssize_t n = send(fd, megabyte.data() + sent, megabyte.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // refused and closed: the rest cannot go
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
        floodDone = true;
    });
    const int unknown = Connect(path);
    ASSERT_EQ(write(unknown, "format-disk\n", 12), 12);
    const auto start = Clock::now();
    EXPECT_EQ(ask(Request(IpcCommand::Quit)), InstanceClient::Answer::Taken);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(LoopUntil([&] { return floodDone.load(); }, 5)) << "the flood was never cut off";
    flood.join();
    // Two from before plus the quit: neither the unknown line nor the unfinished or overlong one
    // reached the handler.
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[2].command, IpcCommand::Quit);

    // The unknown line is refused in words; the silent client is dropped after its time.
    char reply[16] = {};
    // A blocking recv would stop the loop that has to send the reply. One byte is kept back so
    // that the zeroed buffer stays terminated.
    EXPECT_TRUE(LoopUntil([&] { return recv(unknown, reply, sizeof reply - 1, MSG_DONTWAIT) > 0; }, 3));
    EXPECT_STREQ(reply, "refused\n");
    char c;
    // recv gives 0 once the server has closed, and -1 while the connection is open with nothing to
    // read.
    EXPECT_TRUE(LoopUntil([&] { return recv(silent, &c, 1, MSG_DONTWAIT) == 0; },
                          InstanceServer::kClientTimeoutMs / 1000.0 + 3));
    close(silent);
    close(unknown);
    EXPECT_EQ(handled.size(), 3u);
}

// Every slot held by connections that say nothing, each reopened as soon as it is dropped: a
// request still gets through, the oldest silent one giving way; clients that are speaking keep
// their slots.
TEST(IpcChannel, SilentClientsGiveTheirSlotsToARequest) {
    TempDir dir;
    const std::string path = dir / "service";
    InstanceServer server;
    int handled = 0;
    server.SetHandler([&](const IpcRequest&) {
        ++handled;
        return IpcReply::Taken;
    });
    ASSERT_TRUE(server.Create(path));
    auto ask = [&] {
        std::atomic<bool> done{false};
        InstanceClient::Answer answer{};
        std::thread client([&] {
            answer = InstanceClient().Send(path, Request(IpcCommand::DimNow), 2000);
            done = true;
        });
        EXPECT_TRUE(LoopUntil([&] { return done.load(); }, 5));
        client.join();
        return answer;
    };
    // A connection made, and the server's loop run long enough to accept it.
    auto accepted = [&](int fd) {
        LoopUntil([] { return false; }, 0.05);
        return fd >= 0;
    };
    std::vector<int> silent;
    for (std::size_t i = 0; i < InstanceServer::kMaxClients; ++i) {
        silent.push_back(Connect(path));
        ASSERT_TRUE(accepted(silent.back()));
    }
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ask(), InstanceClient::Answer::Taken) << round;
        // The oldest went; the holder opens another at once.
        char c;
        EXPECT_EQ(recv(silent.front(), &c, 1, MSG_DONTWAIT), 0) << round;
        close(silent.front());
        silent.erase(silent.begin());
        silent.push_back(Connect(path));
        ASSERT_TRUE(accepted(silent.back()));
    }
    EXPECT_EQ(handled, 3);
    for (int fd : silent) close(fd);

    // Slots held by clients part-way through their lines are theirs: the newcomer is refused.
    std::vector<int> speaking;
    LoopUntil([&] { return false; }, 0.1);  // the silent ones' ends read
    for (std::size_t i = 0; i < InstanceServer::kMaxClients; ++i) {
        speaking.push_back(Connect(path));
        ASSERT_EQ(write(speaking.back(), "dim", 3), 3);
        ASSERT_TRUE(accepted(speaking.back()));
    }
    EXPECT_EQ(ask(), InstanceClient::Answer::Silent);
    for (int fd : speaking) close(fd);
}

// What is at the socket's path when the instance starts: a socket left by a killed instance, or
// a file that is none, gives way to the new socket; a folder is not removed.
TEST(IpcChannel, TheSocketTakesThePlaceOfWhatIsAtItsPath) {
    TempDir dir;
    struct stat st{};
    const std::string stale = dir / "stale";
    close(Listen(stale));
    const std::string regular = dir / "regular";
    FILE* file = fopen(regular.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("not a socket\n", file);
    fclose(file);
    const std::string target = dir / "target", linked = dir / "linked";
    fclose(fopen(target.c_str(), "w"));
    ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
    for (const std::string& path : {stale, regular, linked}) {
        {
            InstanceServer server;
            ASSERT_TRUE(server.Create(path)) << path;
            ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
            EXPECT_TRUE(S_ISSOCK(st.st_mode)) << path;
            const int fd = Connect(path);
            EXPECT_GE(fd, 0) << path;
            close(fd);
        }
        EXPECT_NE(lstat(path.c_str(), &st), 0) << path << " stayed after the server ended";
    }
    // The link was replaced, not followed.
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    const std::string folder = dir / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    InstanceServer server;
    EXPECT_FALSE(server.Create(folder));
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Nothing of the attempt is left beside it.
    EXPECT_NE(lstat((folder + "." + std::to_string(getpid())).c_str(), &st), 0);
}
