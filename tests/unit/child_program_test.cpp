#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <glib.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/child_program.h"
#include "base/libexec_path.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

struct Ended {
    ChildEnd end;
    int code;
};

// Runs the default main context (the event loop's) until `done` or 10 seconds.
template <typename Done> bool RunLoopUntil(Done done) {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return done();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// The pid a child wrote into `path` once it was ready.
pid_t ReadyPid(const std::string& path) {
    if (!RunLoopUntil([&] { return FileExists(path); })) return 0;
    pid_t pid = 0;
    for (int tries = 0; tries < 1000 && !pid; ++tries) {
        std::ifstream(path) >> pid;
        if (!pid) g_usleep(2000);
    }
    return pid;
}

} // namespace

TEST(ChildProgram, ReportsHowEachRunEnded) {
    struct Case {
        const char* script;
        ChildEnd end;
        int code;
    } cases[] = {
        {"exit 0", ChildEnd::Exited, 0},
        {"exit 3", ChildEnd::Exited, 3},
        {"kill -KILL $$", ChildEnd::Killed, SIGKILL},
        {"kill -SEGV $$", ChildEnd::Killed, SIGSEGV},
    };
    ChildProgram child;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::optional<Ended> ended;
        ASSERT_TRUE(child.Start(Shell(c.script), [&](ChildEnd end, int code) {
            ended = Ended{end, code};
        }));
        EXPECT_TRUE(child.Running());
        ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(ended->end, c.end);
        EXPECT_EQ(ended->code, c.code);
        EXPECT_FALSE(child.Running());
    }
}

TEST(ChildProgram, OneRunAtATimeAndNothingForAProgramThatCannotStart) {
    ChildProgram child;
    int ends = 0;
    EXPECT_FALSE(child.Start({"/nonexistent/quietlight-nothing"}, [&](ChildEnd, int) { ++ends; }));
    EXPECT_FALSE(child.Running());

    ASSERT_TRUE(child.Start(Shell("sleep 0.3"), [&](ChildEnd, int) { ++ends; }));
    EXPECT_FALSE(child.Start(Shell("exit 0"), [&](ChildEnd, int) { ends += 100; }));
    ASSERT_TRUE(RunLoopUntil([&] { return ends > 0; }));
    // The refused second run never reports anything.
    g_usleep(100000);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(ends, 1);
    // The end handler may start the next run.
    bool second = false;
    ASSERT_TRUE(child.Start(Shell("exit 0"), [&](ChildEnd, int) {
        EXPECT_TRUE(child.Start(Shell("exit 5"), [&](ChildEnd, int code) { second = code == 5; }));
    }));
    EXPECT_TRUE(RunLoopUntil([&] { return second; }));
}

TEST(ChildProgram, AskToRaiseWritesItsNoteAndThenSendsTheChildItsSignal) {
    TempDir dir;
    ChildProgram child;
    std::optional<Ended> ended;
    // At the signal the note is on the child's input already.
    ASSERT_TRUE(child.Start(Shell("trap 'read -r note; echo \"$note\" >\"" + dir / "note" +
                                  "\"; exit 7' USR1; echo $$ >'" + dir / "ready" +
                                  "'; while :; do sleep 0.02; done"),
                            [&](ChildEnd end, int code) { ended = Ended{end, code}; }));
    ASSERT_NE(ReadyPid(dir / "ready"), 0);
    child.AskToRaise("token-1");
    ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->end, ChildEnd::Exited);
    EXPECT_EQ(ended->code, 7);
    std::string note;
    std::getline(std::ifstream(dir / "note"), note);
    EXPECT_EQ(note, "token-1");
}

TEST(ChildProgram, AskToRaiseAChildThatClosedItsInputStillSignalsIt) {
    TempDir dir;
    ChildProgram child;
    std::optional<Ended> ended;
    // Its input closed, a write would raise SIGPIPE in this process.
    ASSERT_TRUE(child.Start(Shell("exec 0<&-; trap 'exit 7' USR1; echo $$ >'" + dir / "ready" +
                                  "'; while :; do sleep 0.02; done"),
                            [&](ChildEnd end, int code) { ended = Ended{end, code}; }));
    ASSERT_NE(ReadyPid(dir / "ready"), 0);
    child.AskToRaise("token-2");
    ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->code, 7);
}

TEST(ChildProgram, EndWithinEndsAChildThatObeysAtOnceAndKillsOneThatDoesNot) {
    struct Case {
        const char* trap;
        std::chrono::milliseconds grace;
    } cases[] = {
        {"trap 'exit 0' TERM", 10s},  // must not wait out the grace
        {"trap '' TERM", 300ms},      // ignores it: killed after the grace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TempDir dir;
        ChildProgram child;
        bool reported = false;
        ASSERT_TRUE(child.Start(Shell(std::string(c.trap) + "; echo $$ >'" + dir / "ready" +
                                      "'; while :; do sleep 0.02; done"),
                                [&](ChildEnd, int) { reported = true; }));
        const pid_t pid = ReadyPid(dir / "ready");
        ASSERT_NE(pid, 0);
        const auto start = std::chrono::steady_clock::now();
        child.EndWithin(c.grace);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_FALSE(child.Running());
        // Gone (reaped by GLib), and its end is not reported: the loop will not run again.
        EXPECT_TRUE(RunLoopUntil([&] { return kill(pid, 0) == -1 && errno == ESRCH; }));
        EXPECT_FALSE(reported);
    }
}

TEST(LibexecPath, FindsTheHelperInTheInstalledTreeThenBesideTheProgram) {
    TempDir dir;
    const auto makeProgram = [](const std::string& path, mode_t mode) {
        std::ofstream(path) << "#!/bin/sh\n";
        chmod(path.c_str(), mode);
    };
    mkdir((dir / "bin").c_str(), 0700);
    mkdir((dir / "libexec").c_str(), 0700);
    mkdir((dir / "libexec/quietlight").c_str(), 0700);
    const std::string exe = dir / "bin/quietlight";
    makeProgram(exe, 0755);

    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"), "");
    makeProgram(dir / "bin/quietlight-update", 0755);
    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"), dir / "bin/quietlight-update");
    makeProgram(dir / "libexec/quietlight/quietlight-update", 0644);  // not executable
    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"), dir / "bin/quietlight-update");
    chmod((dir / "libexec/quietlight/quietlight-update").c_str(), 0755);
    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"),
              dir / "bin/../libexec/quietlight/quietlight-update");
    EXPECT_EQ(LibexecProgramPathBeside("quietlight", "quietlight-update"), "");
    EXPECT_EQ(LibexecProgramPathBeside(exe, ""), "");
}
