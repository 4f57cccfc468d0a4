#include "ui/catalog_check.h"

#include <cstring>

#include "ui/plural_rule_check.h"

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint64_t kHeaderBytes = 28;
// Real Plural-Forms lines are under 200 characters with at most five conditions.
constexpr std::size_t kMaxPluralFormsLength = 1024;
constexpr int kMaxPluralNesting = 32;

class CatalogReader {
public:
    CatalogReader(const unsigned char* data, std::uint64_t size, bool swapped)
        : m_data(data), m_size(size), m_swapped(swapped) {}

    std::uint32_t Word(std::uint64_t offset) const {
        const unsigned char* p = m_data + offset;
        return m_swapped ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                         : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }

    // A table of `count` entries of `entryBytes` at `offset`, aligned as the toolkit reads it.
    bool TableFits(std::uint64_t offset, std::uint64_t count, std::uint64_t entryBytes) const {
        return offset % 4 == 0 && offset <= m_size && count * entryBytes <= m_size - offset;
    }

    // The string of entry `index` of the table at `table`: inside the data and NUL-terminated.
    bool StringFits(std::uint64_t table, std::uint64_t index) const {
        const std::uint64_t length = Word(table + 8 * index);
        const std::uint64_t offset = Word(table + 8 * index + 4);
        return offset <= m_size && length < m_size - offset && m_data[offset + length] == '\0';
    }

    const char* StringAt(std::uint64_t table, std::uint64_t index) const {
        return reinterpret_cast<const char*>(m_data + Word(table + 8 * index + 4));
    }

private:
    const unsigned char* m_data;
    std::uint64_t m_size;
    bool m_swapped;
};

// The header's Plural-Forms value: the rest of its line, or empty when it has none.
std::string PluralFormsOf(const char* header) {
    const char* start = std::strstr(header, "Plural-Forms:");
    if (!start) return {};
    start += std::strlen("Plural-Forms:");
    const char* end = std::strchr(start, '\n');
    return end ? std::string(start, end) : std::string(start);
}

} // namespace

std::string PluralFormsProblem(const std::string& formula) {
    if (formula.size() > kMaxPluralFormsLength) return "its plural expression is too long";
    return PluralRuleProblem(formula, kMaxPluralNesting);
}

std::string CatalogProblem(const unsigned char* data, std::size_t size) {
    if (size < kHeaderBytes) return "it is too short for a catalog";
    if (size > kMaxCatalogBytes) return "it is larger than any catalog";
    const CatalogReader littleEndian(data, size, false);
    const bool swapped = littleEndian.Word(0) != kMagic;
    const CatalogReader reader(data, size, swapped);
    if (reader.Word(0) != kMagic) return "it is not a message catalog";
    if ((reader.Word(4) >> 16) > 1) return "its format revision is unknown";

    const std::uint64_t count = reader.Word(8);
    const std::uint64_t originals = reader.Word(12);
    const std::uint64_t translations = reader.Word(16);
    const std::uint64_t hashSize = reader.Word(20);
    const std::uint64_t hashTable = reader.Word(24);
    if (!reader.TableFits(originals, count, 8) || !reader.TableFits(translations, count, 8))
        return "its string tables lie outside the file";
    if (hashSize != 0 && !reader.TableFits(hashTable, hashSize, 4)) return "its hash table lies outside the file";
    for (std::uint64_t i = 0; i < count; ++i)
        if (!reader.StringFits(originals, i) || !reader.StringFits(translations, i))
            return "a string lies outside the file";

    // The toolkit takes its plural rule from the header, the first entry (of the empty text):
    // without one it has no rule, and the first plural look-up crashes it.
    if (count == 0 || reader.StringAt(originals, 0)[0] != '\0') return "it has no header";
    // A catalog without a Plural-Forms line gets the toolkit's default rule; one with a rule the
    // toolkit's parser gives up on would leak what that parser built.
    const char* header = reader.StringAt(translations, 0);
    if (!std::strstr(header, "Plural-Forms:")) return {};
    return PluralFormsProblem(PluralFormsOf(header));
}
