/*
 * Keeps two maps in step: cookie to caller, and caller to the number of cookies it holds. A count
 * that reaches zero is erased, because Holds tests only whether the entry exists.
 */
#include "dimmer/inhibition_table.h"

std::uint32_t InhibitionTable::Add(const std::string& caller) {
    if (m_byCookie.size() >= kMaxTotal) return 0;
    auto held = m_perCaller.find(caller);
    if (held != m_perCaller.end() && held->second >= kMaxPerCaller) return 0;
    // Fewer than 2^32 - 1 cookies are in use, so a free one is found.
    while (m_next == 0 || m_byCookie.count(m_next)) ++m_next;
    const std::uint32_t cookie = m_next++;
    m_byCookie.emplace(cookie, caller);
    ++m_perCaller[caller];
    return cookie;
}

InhibitionTable::RemoveResult InhibitionTable::Remove(const std::string& caller,
                                                      std::uint32_t cookie) {
    auto it = m_byCookie.find(cookie);
    if (it == m_byCookie.end() || it->second != caller) return RemoveResult::Unknown;
    m_byCookie.erase(it);
    // Surely found: a cookie held by this caller means a count of at least 1.
    auto held = m_perCaller.find(caller);
    if (--held->second == 0) m_perCaller.erase(held);
    return RemoveResult::Removed;
}

std::size_t InhibitionTable::RemoveCaller(const std::string& caller) {
    std::size_t removed = 0;
    for (auto it = m_byCookie.begin(); it != m_byCookie.end();) {
        if (it->second == caller) {
            it = m_byCookie.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    m_perCaller.erase(caller);
    return removed;
}

// m_next stays, so old cookies are not handed out again until the counter wraps.
void InhibitionTable::Clear() {
    m_byCookie.clear();
    m_perCaller.clear();
}
