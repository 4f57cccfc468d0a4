#pragma once
// Checks a gettext message catalog (MO format) before the toolkit parses it. The toolkit trusts
// the file's tables: a cut file, an offset past the end or a deeply nested plural expression
// crash or exhaust it, and a plural rule outside its grammar makes it leak. A catalog that passes has every table and string inside the data.

#include <cstddef>
#include <cstdint>
#include <string>

// Larger than any catalog of the program or the toolkit (the toolkit's own is about 150 KiB).
constexpr std::uint64_t kMaxCatalogBytes = 8u << 20;

// Empty when `data` (of `size` bytes) is a catalog the toolkit can take, else why not.
std::string CatalogProblem(const unsigned char* data, std::size_t size);

// Empty when the Plural-Forms value `formula` (the header's text after "Plural-Forms:") is a
// well-formed plural rule, short and shallow enough for the toolkit's recursive parser, else
// why not.
std::string PluralFormsProblem(const std::string& formula);
