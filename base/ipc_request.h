#pragma once
// The requests of the single-instance channel and their wire form: one line of text from the
// client, one line back. Nothing else is understood, and a line longer than kMaxRequestBytes
// is refused unread.

#include <cstddef>
#include <optional>
#include <string>

enum class IpcCommand {
    Running,  // "are you there?": a plain second start asks it before it says so
    DimNow,
    Pause,    // for `minutes`
    Resume,
    Quit,
};

struct IpcRequest {
    IpcCommand command = IpcCommand::Running;
    int minutes = 0;  // Pause only, kMinPauseMinutes to kMaxPauseMinutes
};

// What the running instance answers.
enum class IpcReply {
    Taken,    // the command was carried out (or is under way, for Quit)
    Refused,  // understood, but this instance cannot carry it out now
};

// The most bytes a request line may take, its newline included.
constexpr std::size_t kMaxRequestBytes = 32;
// A pause asked on the command line: a minute to a day.
constexpr int kMinPauseMinutes = 1;
constexpr int kMaxPauseMinutes = 24 * 60;

// The line sent for `request`, newline included.
std::string FormatRequest(const IpcRequest& request);
// The request of one line (without its newline); nothing for anything else.
std::optional<IpcRequest> ParseRequest(const std::string& line);
// A number of minutes for a pause, in range; nothing for anything else ("5x", "0", " 5").
std::optional<int> ParsePauseMinutes(const std::string& text);

std::string FormatReply(IpcReply reply);
std::optional<IpcReply> ParseReply(const std::string& line);
