#pragma once
// The program's command line: nothing (start, or say that an instance runs), --help, --version,
// or one command for the running instance. The toolkit's own options are accepted and ignored.

#include <string>

#include "base/ipc_request.h"

enum class CommandLineAction {
    Start,        // no option of this program's: start as always
    ShowHelp,
    ShowVersion,
    SendCommand,  // `request` to the running instance
    BadUsage,     // `problem` says what
};

// The process's status for each way the command line can end.
enum class CommandLineStatus {
    Done = 0,         // printed, or the running instance took the command
    NotDone = 1,      // no instance runs, or it did not take the command
    BadUsage = 2,
    AlreadyRunning = 3,  // a plain start found Quietlight running for this user, and said so
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Start;
    IpcRequest request;
    std::string problem;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of --help; `program` is the name the program was started by.
std::string HelpText(const std::string& program);

// Carries a command line that is not a plain start out: prints the help, the version or a
// problem, or passes the command to the running instance of `program` over the instance
// channel. Never opens a display.
CommandLineStatus RunCommandLine(const CommandLine& line, const std::string& program);
