#pragma once
// Who asked to keep the display on, by cookie: the bookkeeping behind the screen-saver
// inhibition service, free of D-Bus so that it can be tested alone.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class InhibitionTable {
public:
    // One program may hold this many at once (a browser holds one per playing video), and all
    // callers together this many: past them `Add` refuses, so that no caller can exhaust memory.
    static constexpr std::size_t kMaxPerCaller = 64;
    static constexpr std::size_t kMaxTotal = 1024;

    // Cookies are handed out from `firstCookie` on, skipping 0 and those in use.
    explicit InhibitionTable(std::uint32_t firstCookie = 1) : m_next(firstCookie) {}

    // A new inhibition held by `caller` (its unique bus name); its cookie, or 0 past a cap.
    std::uint32_t Add(const std::string& caller);

    enum class RemoveResult { Removed, Unknown };
    // Ends the inhibition `cookie` when `caller` holds it. Another caller's cookie is Unknown to
    // this one, exactly as a cookie never handed out.
    RemoveResult Remove(const std::string& caller, std::uint32_t cookie);

    // Ends every inhibition of `caller` (it left the bus); how many there were.
    std::size_t RemoveCaller(const std::string& caller);
    bool Holds(const std::string& caller) const { return m_perCaller.count(caller) != 0; }

    bool Empty() const { return m_byCookie.empty(); }
    std::size_t Size() const { return m_byCookie.size(); }
    void Clear();

private:
    std::map<std::uint32_t, std::string> m_byCookie;
    std::map<std::string, std::size_t> m_perCaller;
    std::uint32_t m_next;
};
