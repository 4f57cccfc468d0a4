/*
 * Runs real child processes through ChildProgram and checks how their start, their end and the
 * signals sent to them are reported, then checks the lookup of a helper program's path. The end
 * callback comes from the default GLib main context, so a test starts a run and then drives that
 * loop with RunLoopUntil until the callback has filled a local variable. Where a shell script must
 * receive a signal, it sets its trap first and writes its pid to a file afterwards, and ReadyPid
 * waits for that file before the signal is sent. The readers of exec reports and stat lines are
 * given fixed input and need no process.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <glib.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/child_program.h"
#include "base/libexec_path.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// What the end callback was told. The tests keep it in a std::optional, so that "not reported yet"
// differs from an exit with code 0.
struct Ended {
    ChildEnd end;
    int code;
};

// Runs the default main context (the event loop's) until `done` or 10 seconds.
template <typename Done> bool RunLoopUntil(Done done) {
    // Monotonic time in microseconds, so a change of the system clock neither shortens nor
    // stretches the wait.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) {
        // FALSE keeps the iteration from blocking: with no event pending it returns at once, and
        // the deadline and `done` are looked at again after 2 ms.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    // Asked once more, so a condition met by the very last iteration still counts as success.
    return done();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// The pid a child wrote into `path` once it was ready.
pid_t ReadyPid(const std::string& path) {
    // 0 stands for "never ready"; callers must check it before signalling, since kill() with pid 0
    // reaches the caller's whole process group.
    if (!RunLoopUntil([&] { return FileExists(path); })) return 0;
    pid_t pid = 0;
    // The shell creates the file before echo fills it, so a first read may find it empty and leave
    // `pid` at 0. It is read again up to 1000 times, 2 ms apart, about two seconds in all.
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
    // One object serves all the cases, which also shows that it can be started again after an exit
    // or a kill.
    ChildProgram child;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::optional<Ended> ended;
        ASSERT_EQ(child.Start(Shell(c.script), [&](ChildEnd end, int code) {
            ended = Ended{end, code};
        }), ChildStart::Started);
        // The loop has not run since Start, so even a script that has already finished must still
        // count as running here.
        EXPECT_TRUE(child.Running());
        ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(ended->end, c.end);
        // The code's meaning depends on the end: the exit status for Exited ("exit 3" gives 3),
        // the signal number for Killed.
        EXPECT_EQ(ended->code, c.code);
        EXPECT_FALSE(child.Running());
    }
}

TEST(ChildProgram, OneRunAtATime) {
    ChildProgram child;
    int ends = 0;
    // The sleep keeps the first run alive while the second Start is tried.
    ASSERT_EQ(child.Start(Shell("sleep 0.3"), [&](ChildEnd, int) { ++ends; }), ChildStart::Started);
    // Adding 100 rather than 1 makes a wrongly delivered callback stand out: the total would no
    // longer be 1.
    EXPECT_EQ(child.Start(Shell("exit 0"), [&](ChildEnd, int) { ends += 100; }), ChildStart::Busy);
    ASSERT_TRUE(RunLoopUntil([&] { return ends > 0; }));
    // The refused second run never reports anything.
    g_usleep(100000);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(ends, 1);
    // The end handler may start the next run.
    bool second = false;
    // The inner Start uses the same object from within its own end callback, so the first run must
    // already be over for it by then, or the answer would be Busy. Exit code 5 proves that the
    // second run's callback was the one called.
    ASSERT_EQ(child.Start(Shell("exit 0"), [&](ChildEnd, int) {
        EXPECT_EQ(child.Start(Shell("exit 5"), [&](ChildEnd, int code) { second = code == 5; }),
                  ChildStart::Started);
    }), ChildStart::Started);
    EXPECT_TRUE(RunLoopUntil([&] { return second; }));
}

TEST(ChildProgram, AskToRaiseWritesItsNoteAndThenSendsTheChildItsSignal) {
    TempDir dir;
    ChildProgram child;
    std::optional<Ended> ended;
    // At the signal the note is on the child's input already.
    ASSERT_EQ(child.Start(Shell("trap 'read -r note; echo \"$note\" >\"" + dir / "note" +
                                "\"; exit 7' USR1; echo $$ >'" + dir / "ready" +
                                "'; while :; do sleep 0.02; done"),
                          [&](ChildEnd end, int code) { ended = Ended{end, code}; }),
              ChildStart::Started);
    // Before the trap is set, USR1 would simply kill the shell; the ready file is written after
    // it.
    ASSERT_NE(ReadyPid(dir / "ready"), 0);
    child.AskToRaise("token-1");
    ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->end, ChildEnd::Exited);
    // 7 comes only from the trap, so the signal arrived and the `read` in it did return.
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
    ASSERT_EQ(child.Start(Shell("exec 0<&-; trap 'exit 7' USR1; echo $$ >'" + dir / "ready" +
                                "'; while :; do sleep 0.02; done"),
                          [&](ChildEnd end, int code) { ended = Ended{end, code}; }),
              ChildStart::Started);
    // By now the script has closed its input too, so the note meets a pipe nobody reads.
    ASSERT_NE(ReadyPid(dir / "ready"), 0);
    child.AskToRaise("token-2");
    ASSERT_TRUE(RunLoopUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->code, 7);
}

TEST(ChildProgram, EndWithinEndsAChildThatObeysAtOnceAndKillsOneThatDoesNot) {
    struct Case {
        const char* trap;
        std::chrono::milliseconds grace;
        bool stopped;
        // What EndWithin must return: true when the child ended within the grace, false when it
        // had to be killed.
        bool endsItself;
    } cases[] = {
        {"trap 'exit 0' TERM", 10s, false, true},  // must not wait out the grace
        {"trap 'exit 0' TERM", 10s, true, true},   // stopped: continued to see the signal
        {"trap '' TERM", 300ms, false, false},     // ignores it: killed after the grace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trap) + (c.stopped ? ", stopped" : ""));
        TempDir dir;
        ChildProgram child;
        bool reported = false;
        ASSERT_EQ(child.Start(Shell(std::string(c.trap) + "; echo $$ >'" + dir / "ready" +
                                    "'; while :; do sleep 0.02; done"),
                              [&](ChildEnd, int) { reported = true; }),
                  ChildStart::Started);
        const pid_t pid = ReadyPid(dir / "ready");
        ASSERT_NE(pid, 0);
        // A stopped process does not run its TERM trap until it is continued, so without a SIGCONT
        // this case would last the full 10 seconds.
        if (c.stopped) kill(pid, SIGSTOP);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(child.EndWithin(c.grace), c.endsItself);
        // 5 s lies between the two graces: a child that obeys must not cost the 10 s, and one that
        // ignores TERM is killed after 300 ms.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_FALSE(child.Running());
        // Gone (reaped by GLib), and its end is not reported: the loop will not run again.
        EXPECT_TRUE(RunLoopUntil([&] { return kill(pid, 0) == -1 && errno == ESRCH; }));
        // Checked only after the loop has run and the pid is gone, so a callback that was merely
        // late would be caught as well.
        EXPECT_FALSE(reported);
    }
}

// Only a file the system executes is run: one it refuses is reported for what it is, never
// handed to /bin/sh, and never reported as an end.
TEST(ChildProgram, ReportsWhyAProgramCouldNotStartAndRunsNoShellForIt) {
    TempDir dir;
    const std::string marker = dir / "ran";
    // Read as commands, this would make the marker.
    const std::string script = "touch '" + marker + "'\n";
    const auto makeFile = [](const std::string& path, const std::string& text, mode_t mode) {
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    };
    // Executable, but with neither a "#!" line nor a binary header: the kernel refuses it with
    // ENOEXEC, the case in which execvp and shells fall back to /bin/sh.
    makeFile(dir / "damaged", script, 0755);
    makeFile(dir / "not-executable", "#!/bin/sh\n" + script, 0644);
    // The literal is split after \x7f because the E would otherwise be read as another hex digit
    // of the escape.
    makeFile(dir / "truncated-elf", std::string("\x7f" "ELF\x02\x01\x01", 7), 0755);
    // Executing a folder fails with EACCES, just like a file without the execute bit, hence the
    // same expected result below.
    mkdir((dir / "folder").c_str(), 0755);
    struct Case {
        std::string path;
        ChildStart start;
    } cases[] = {
        {dir / "missing", ChildStart::Missing},
        {dir / "missing-folder/program", ChildStart::Missing},
        {dir / "not-executable", ChildStart::NotExecutable},
        {dir / "folder", ChildStart::NotExecutable},
        {dir / "damaged", ChildStart::NotAProgram},
        {dir / "truncated-elf", ChildStart::NotAProgram},
    };
    ChildProgram child;
    int ends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(child.Start({c.path}, [&](ChildEnd, int) { ++ends; }), c.start);
        EXPECT_FALSE(child.Running());
    }
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(FileExists(marker)) << "a file the system refused was run by a shell";
}

TEST(ChildProgram, ReadsTheChildsReportOfAFailedExec) {
    // Passes the errno value as raw bytes, the form in which the function takes a report.
    const auto report = [](int error) { return ChildStartFromReport(&error, sizeof error); };
    // An empty report means that exec succeeded.
    EXPECT_EQ(ChildStartFromReport(nullptr, 0), ChildStart::Started);
    EXPECT_EQ(report(ENOENT), ChildStart::Missing);
    EXPECT_EQ(report(ENOTDIR), ChildStart::Missing);
    EXPECT_EQ(report(EACCES), ChildStart::NotExecutable);
    EXPECT_EQ(report(EPERM), ChildStart::NotExecutable);
    EXPECT_EQ(report(ENOEXEC), ChildStart::NotAProgram);
    EXPECT_EQ(report(ELIBBAD), ChildStart::NotAProgram);
    EXPECT_EQ(report(ENOMEM), ChildStart::Failed);
    EXPECT_EQ(report(EAGAIN), ChildStart::Failed);
    // Cut short: it went wrong, but what went wrong is not known.
    const int error = ENOENT;
    // ENOENT is 2, so on a little-endian machine these two bytes alone already look like the whole
    // value; the length has to be checked, or this would pass for Missing.
    EXPECT_EQ(ChildStartFromReport(&error, 2), ChildStart::Failed);
}

TEST(ChildProgram, TellsAStoppedProcessFromItsStatLine) {
    struct Case {
        const char* line;
        bool stopped;
    } cases[] = {
        {"1234 (quietlight-upd) T 1 1234 1234 0 -1", true},
        {"1234 (quietlight-upd) t 1 1234 1234 0 -1", true},
        {"1234 (quietlight-upd) S 1 1234 1234 0 -1", false},
        {"1234 (quietlight-upd) R 1 1234 1234 0 -1", false},
        {"1234 (a) T (b) S 1 1234", false},  // the name holds ") T ": the last ')' ends it
        {"1234 (x) ", false},
        {"", false},
    };
    // The state letter follows the name's closing parenthesis; T (stopped by a signal) and t
    // (stopped by a tracer) both count. A line that ends before the letter gives false.
    for (const Case& c : cases) EXPECT_EQ(ProcessStatShowsStopped(c.line), c.stopped) << c.line;
}

// The child is sent SIGTERM when the program that started it ends, even by SIGKILL; this test
// process becomes the orphan's parent to see how it ended.
TEST(ChildProgram, TheChildEndsWhenItsParentIsKilled) {
    // Orphaned descendants are now handed to this process instead of init, which is what allows
    // waitpid on the grandchild below.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(ready[0]);
        ChildProgram child;
        child.Start({"/bin/sleep", "30"}, nullptr);
        const pid_t pid = child.Pid();
        if (write(ready[1], &pid, sizeof pid) != sizeof pid) _exit(1);
        // SIGKILL lets no destructor or exit handler run, so nothing in the parent can end the
        // child on its way out.
        raise(SIGKILL);
    }
    // With this copy of the write end closed, the read below returns 0 instead of blocking if the
    // parent dies before writing.
    close(ready[1]);
    pid_t grandchild = 0;
    ASSERT_EQ(read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    close(ready[0]);
    ASSERT_GT(grandchild, 0);
    int status = 0;
    // Once the parent has been reaped, the grandchild has already changed hands; waiting for it
    // earlier could fail with ECHILD.
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    // Ours now; it must go at once, not after its 30 seconds.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    pid_t got = 0;
    // WNOHANG gives 0 while the grandchild lives, so the wait is bounded at 5 seconds, well short
    // of the 30 it would sleep.
    while ((got = waitpid(grandchild, &status, WNOHANG)) == 0 && g_get_monotonic_time() < deadline)
        g_usleep(5000);
    // Undone before the assertions, so that a failure here does not leave the setting on for later
    // tests.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (got == 0) kill(grandchild, SIGKILL);
    ASSERT_EQ(got, grandchild) << "the child outlived its killed parent";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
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
    // A helper without the execute bit is passed over, and the search goes on beside the program.
    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"), dir / "bin/quietlight-update");
    chmod((dir / "libexec/quietlight/quietlight-update").c_str(), 0755);
    // Once executable, the installed helper wins over the one in bin. The result keeps its
    // "bin/.." part, so it is compared as text, not as a normalised path.
    EXPECT_EQ(LibexecProgramPathBeside(exe, "quietlight-update"),
              dir / "bin/../libexec/quietlight/quietlight-update");
    // A program path without a folder gives no place to search from, and an empty helper name must
    // not yield the folder itself.
    EXPECT_EQ(LibexecProgramPathBeside("quietlight", "quietlight-update"), "");
    EXPECT_EQ(LibexecProgramPathBeside(exe, ""), "");
}
