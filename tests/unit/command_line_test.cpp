/*
 * Runs a table of argument lists through ParseCommandLine and compares the resulting action,
 * whether a problem text is present and, for commands to be sent, the request itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Takes the list by value, so the program name can be put in front as argv[0] without changing the
// caller's row. No null pointer follows the last argument, so the parser has to go by the count.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quietlight");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(CommandLine, EachFormAndItsAction) {
    using A = CommandLineAction;
    // `command` and `minutes` matter only in SendCommand rows; elsewhere they just fill the row
    // and are not compared.
    struct Case {
        std::vector<const char*> args;
        A action;
        IpcCommand command;
        int minutes;
    } cases[] = {
        {{}, A::Start, IpcCommand::Running, 0},
        // The toolkit's own options are ignored, with their values.
        {{"--display", ":5", "--sync", "--class=X", "--g-fatal-warnings"}, A::Start, {}, 0},
        {{"--help"}, A::ShowHelp, {}, 0},
        {{"-h"}, A::ShowHelp, {}, 0},
        {{"--version"}, A::ShowVersion, {}, 0},
        {{"--dim-now", "--help"}, A::ShowHelp, {}, 0},
        {{"--dim-now"}, A::SendCommand, IpcCommand::DimNow, 0},
        {{"--pause", "15"}, A::SendCommand, IpcCommand::Pause, 15},
        {{"--pause=1"}, A::SendCommand, IpcCommand::Pause, 1},
        {{"--display", ":0", "--resume"}, A::SendCommand, IpcCommand::Resume, 0},
        {{"--quit"}, A::SendCommand, IpcCommand::Quit, 0},
        {{"--pause"}, A::BadUsage, {}, 0},
        {{"--pause", "0"}, A::BadUsage, {}, 0},
        {{"--pause", "ten"}, A::BadUsage, {}, 0},
        {{"--pause=1441"}, A::BadUsage, {}, 0},
        {{"--dim-now=yes"}, A::BadUsage, {}, 0},
        {{"--dim-now", "--quit"}, A::BadUsage, {}, 0},
        {{"--frobnicate"}, A::BadUsage, {}, 0},
        {{"-x"}, A::BadUsage, {}, 0},
        {{"dim-now"}, A::BadUsage, {}, 0},
        {{"--display"}, A::BadUsage, {}, 0},
        {{"--sync=1"}, A::BadUsage, {}, 0},
    };
    for (const Case& c : cases) {
        // Joins the arguments so that a failure message shows which row it belongs to.
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, c.action) << shown;
        // A problem text must be there exactly when the usage is bad: "--pause=1441" needs one,
        // while "--pause 15" and "--help" must leave it empty.
        EXPECT_EQ(line.problem.empty(), c.action != A::BadUsage) << shown;
        if (c.action != A::SendCommand) continue;
        EXPECT_EQ(line.request.command, c.command) << shown;
        EXPECT_EQ(line.request.minutes, c.minutes) << shown;
    }
}
