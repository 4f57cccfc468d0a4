/*
 * Turns the arguments into one CommandLine and carries out those that are not a plain start.
 * ParseCommandLine has no side effects: it leaves through Bad at the first wrong argument and
 * otherwise settles on one action after the last. RunCommandLine then prints to stdout or stderr,
 * or sends the request to the running instance, and turns the outcome into the process's exit
 * status.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "base/app_names.h"
#include "base/instance_identity.h"
#include "base/instance_lock.h"
#include "base/ipc_client.h"

namespace {

// How long a command waits for the running instance to answer.
constexpr int kAnswerTimeoutMs = 2000;

// GTK's own options, which the program has always accepted and ignored; those that take a value
// take the next argument unless given as --option=value.
struct ToolkitOption {
    const char* name;
    // Decides whether the parser steps over the following argument, so a wrong value here would
    // make it misread what comes next.
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"--display", true},    {"--screen", true},       {"--class", true},
    {"--name", true},       {"--gtk-module", true},   {"--gdk-debug", true},
    {"--gdk-no-debug", true}, {"--gtk-debug", true},  {"--gtk-no-debug", true},
    {"--g-fatal-warnings", false}, {"--sync", false},
};

// Matches the whole name, with any "=value" already cut off; abbreviations are not recognised. The
// result points into the static table, or is null for an option that is not the toolkit's.
const ToolkitOption* FindToolkitOption(const std::string& name) {
    for (const ToolkitOption& option : kToolkitOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller.
CommandLine Bad(std::string problem) {
    CommandLine line;
    line.action = CommandLineAction::BadUsage;
    line.problem = std::move(problem);
    return line;
}

const char* AnswerText(InstanceClient::Answer answer) {
    switch (answer) {
    case InstanceClient::Answer::Taken:
        return "";
    case InstanceClient::Answer::Refused:
        return "the running instance refused the command";
    case InstanceClient::Answer::Absent:
        return "Quietlight is not running; nothing was done";
    case InstanceClient::Answer::Silent:
        return "the running instance did not answer";
    }
    return "";
}

} // namespace

// Wrong arguments win over everything: "--help --foo" is bad usage, not help, because help and
// version are only noted in the loop and acted on after it.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    bool help = false, version = false;
    int commands = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        // Without "=", `equals` is npos and substr gives the whole argument. For "--pause=30" it
        // is 7, so the name is "--pause" and the value starts at 8.
        const std::string name = arg.substr(0, equals);
        const bool hasValue = equals != std::string::npos;
        if (const ToolkitOption* option = FindToolkitOption(name)) {
            // The increment runs only when a value is due and not attached, and it steps over that
            // value unread. In "--display :1 --quit", i goes from 1 to 2 here and the loop goes on
            // at "--quit"; with "--display" last, i reaches argc and the value is missing.
            if (option->takesValue && !hasValue && ++i >= argc)
                return Bad(name + " needs a value");
            if (!option->takesValue && hasValue) return Bad(name + " takes no value");
            continue;
        }
        if (name == "--help" || name == "-h") {
            if (hasValue) return Bad(name + " takes no value");
            help = true;
        } else if (name == "--version") {
            if (hasValue) return Bad(name + " takes no value");
            version = true;
        } else if (name == "--dim-now" || name == "--resume" || name == "--quit") {
            const IpcCommand command = name == "--dim-now" ? IpcCommand::DimNow
                                       : name == "--resume" ? IpcCommand::Resume
                                                            : IpcCommand::Quit;
            if (hasValue) return Bad(name + " takes no value");
            result.action = CommandLineAction::SendCommand;
            result.request.command = command;
            // Counts occurrences, not different commands: "--quit --quit" is refused as well.
            ++commands;
        } else if (name == "--pause") {
            std::string value;
            if (hasValue) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like, even one with a leading dash;
                // ParsePauseMinutes decides whether it is a number. An attached but empty value,
                // "--pause=", does not come here.
                value = argv[++i];
            } else {
                return Bad("--pause needs a number of minutes");
            }
            const std::optional<int> minutes = ParsePauseMinutes(value);
            if (!minutes)
                return Bad("--pause takes whole minutes from " + std::to_string(kMinPauseMinutes) +
                           " to " + std::to_string(kMaxPauseMinutes) + ", not '" + value + "'");
            result.action = CommandLineAction::SendCommand;
            result.request.command = IpcCommand::Pause;
            result.request.minutes = *minutes;
            ++commands;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Bad("unknown option '" + arg + "'");
        } else {
            // A lone "-" and an empty argument end here too, as neither counts as an option.
            return Bad("unexpected argument '" + arg + "'");
        }
    }
    // Help goes before version, and both before the count of commands, so "--help --quit --resume"
    // shows the help and sends nothing.
    if (help) {
        result.action = CommandLineAction::ShowHelp;
    } else if (version) {
        result.action = CommandLineAction::ShowVersion;
    } else if (commands > 1) {
        return Bad("give one of --dim-now, --pause, --resume and --quit at a time");
    }
    // With no arguments, or only the toolkit's, the action is still the default Start.
    return result;
}

// The range of minutes and the exit statuses are written out in the text: keep them in step with
// kMinPauseMinutes, kMaxPauseMinutes and CommandLineStatus.
std::string HelpText(const std::string& program) {
    return "Usage: " + program + " [OPTION]\n"
           "Dims the screen when you are idle, from the tray.\n"
           "\n"
           "Without an option, starts Quietlight (or says that it is already running).\n"
           "With one of these, tells the running Quietlight what to do and ends:\n"
           "  --dim-now          dim the screen now (the next input lights it again)\n"
           "  --pause MINUTES    do not dim when idle for MINUTES (1 to 1440)\n"
           "  --resume           end a pause\n"
           "  --quit             end the running Quietlight\n"
           "\n"
           "  -h, --help         show this help and end\n"
           "      --version      show the version and end\n"
           "\n"
           "Exit status: 0 when done, 1 when Quietlight is not running or did not take the\n"
           "command, 2 when the command line is wrong; 3 when a start without an option\n"
           "finds Quietlight already running.\n";
}

CommandLineStatus RunCommandLine(const CommandLine& line, const std::string& program) {
    switch (line.action) {
    case CommandLineAction::Start:
        break;
    case CommandLineAction::ShowHelp:
        std::fputs(HelpText(program).c_str(), stdout);
        return CommandLineStatus::Done;
    case CommandLineAction::ShowVersion:
        // The casts are needed: printf's variable arguments convert nothing, so the string buffers
        // must be turned into plain pointers here.
        std::printf("%s %s\n", static_cast<const char*>(kAppName.utf8_str()),
                    static_cast<const char*>(kAppVersion.utf8_str()));
        return CommandLineStatus::Done;
    case CommandLineAction::BadUsage:
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), line.problem.c_str(),
                     program.c_str());
        return CommandLineStatus::BadUsage;
    case CommandLineAction::SendCommand: {
        // The running instance serves the same path as a plain start would probe.
        const InstancePaths instance = InstancePathsFor(wxString::FromUTF8(program));
        // Without instance paths there is no socket to try, which counts as no instance running.
        const InstanceClient::Answer answer =
            instance.empty() ? InstanceClient::Answer::Absent
                             : InstanceClient().Send(instance.socket, line.request, kAnswerTimeoutMs);
        if (answer == InstanceClient::Answer::Taken) return CommandLineStatus::Done;
        // Nothing at the socket, but the instance lock is held: one runs all the same (its
        // socket was removed or replaced), and saying it does not would send the user to
        // start a second one.
        if (answer == InstanceClient::Answer::Absent && !instance.empty() &&
            InstanceLock::IsHeldAt(instance.lock)) {
            std::fprintf(stderr, "%s: Quietlight is running, but its socket %s is gone; nothing "
                                 "was done (quit and start it again to use commands)\n",
                         program.c_str(), static_cast<const char*>(instance.socket.utf8_str()));
            return CommandLineStatus::NotDone;
        }
        // Taken has returned above, so the text is not empty here. Refused, Absent and Silent
        // share one exit status and differ only in this line.
        std::fprintf(stderr, "%s: %s\n", program.c_str(), AnswerText(answer));
        return CommandLineStatus::NotDone;
    }
    }
    // Reached only for Start, which prints and sends nothing; main does not call this function for
    // it.
    return CommandLineStatus::Done;
}
