/*
 * Turns requests and replies into lines of text and back. Both directions of a request go through
 * the table kWords, so sender and receiver agree on each word. The formatters add the newline,
 * while the parsers expect it to be gone already. Words must match exactly, case included.
 */
#include "base/ipc_request.h"

namespace {

struct CommandWord {
    IpcCommand command;
    const char* word;
};

// A new command needs a row here: without one WordOf gives an empty word, and ParseRequest refuses
// the resulting line.
constexpr CommandWord kWords[] = {
    {IpcCommand::Running, "running"}, {IpcCommand::DimNow, "dim-now"},
    {IpcCommand::Pause, "pause"},     {IpcCommand::Resume, "resume"},
    {IpcCommand::Quit, "quit"},
};

const char* WordOf(IpcCommand command) {
    for (const CommandWord& w : kWords)
        if (w.command == command) return w.word;
    return "";
}

} // namespace

std::string FormatRequest(const IpcRequest& request) {
    std::string line = WordOf(request.command);
    // The range is not checked here; ParseRequest does that on the receiving side.
    if (request.command == IpcCommand::Pause) line += " " + std::to_string(request.minutes);
    return line + "\n";
}

std::optional<int> ParsePauseMinutes(const std::string& text) {
    // Digits only, and few enough that the value cannot overflow before the range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    // "90" builds up as 9, then 90. "1440" passes the range check and "1441" fails it; leading
    // zeros are accepted, so "00005" gives 5.
    int minutes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        minutes = minutes * 10 + (c - '0');
    }
    if (minutes < kMinPauseMinutes || minutes > kMaxPauseMinutes) return std::nullopt;
    return minutes;
}

std::optional<IpcRequest> ParseRequest(const std::string& line) {
    // Without a space, find gives npos and substr takes the whole line as the word. "pause 15"
    // splits into "pause" and "15"; a second space would stay in the number and be refused.
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    for (const CommandWord& w : kWords) {
        if (word != w.word) continue;
        IpcRequest request;
        request.command = w.command;
        if (w.command != IpcCommand::Pause) {
            // Even a trailing space counts as an argument: "quit " is refused.
            if (space != std::string::npos) return std::nullopt;
            return request;
        }
        if (space == std::string::npos) return std::nullopt;
        const std::optional<int> minutes = ParsePauseMinutes(line.substr(space + 1));
        if (!minutes) return std::nullopt;
        request.minutes = *minutes;
        return request;
    }
    return std::nullopt;
}

std::string FormatReply(IpcReply reply) {
    return reply == IpcReply::Taken ? "taken\n" : "refused\n";
}

std::optional<IpcReply> ParseReply(const std::string& line) {
    if (line == "taken") return IpcReply::Taken;
    if (line == "refused") return IpcReply::Refused;
    return std::nullopt;
}
