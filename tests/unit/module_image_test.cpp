/*
 * Checks how CheckModuleImage classifies a module file's bytes as whole, truncated, not ELF or not
 * loadable. The built module is read into memory once, and the damaged cases are made from copies
 * of it, either cut short or with one header field patched, so a failure points at a single cause.
 * The helpers read the module's own headers to find where to cut or patch, so they need an intact
 * module as input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <vector>

#include "dimmer/wayland/module_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check the size before reading a header from it.
Bytes BuiltModule() {
    std::ifstream in(QUIETLIGHT_BUILT_MODULE, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

ElfW(Ehdr) HeaderOf(const Bytes& bytes) {
    // Copied out with memcpy because a byte buffer promises no alignment for the header type. The
    // buffer must hold at least a whole header.
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// The module with its header changed by `change`.
template <typename Change>
Bytes WithHeader(Bytes bytes, Change change) {
    ElfW(Ehdr) header = HeaderOf(bytes);
    change(header);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// The module with the program header of its last loaded segment changed by `change`.
template <typename Change>
Bytes WithLastLoad(Bytes bytes, Change change) {
    const ElfW(Ehdr) header = HeaderOf(bytes);
    std::size_t at = 0;
    // Entries are visited in table order and each PT_LOAD overwrites the offset, so the last one
    // stays. The module needs at least one, since offset 0 is the ELF header.
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        const std::size_t offset = header.e_phoff + i * sizeof(ElfW(Phdr));
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + offset, sizeof segment);
        if (segment.p_type == PT_LOAD) at = offset;
    }
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + at, sizeof segment);
    change(segment);
    std::memcpy(bytes.data() + at, &segment, sizeof segment);
    return bytes;
}

// The end of the last loaded segment in the file: what a copy cut short loses first.
std::size_t LoadedEnd(const Bytes& bytes) {
    const ElfW(Ehdr) header = HeaderOf(bytes);
    std::size_t end = 0;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        // Keeps the largest end, whatever the order of the entries. It counts p_filesz, not
        // p_memsz, because zero-filled memory takes up no bytes in the file.
        if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > end)
            end = segment.p_offset + segment.p_filesz;
    }
    return end;
}

} // namespace

// The patches near the top of the integer range catch a check that simply adds offset and size:
// with 64-bit fields, an e_phoff of 2^64 - 9 plus one 56-byte entry wraps to 47, which looks well
// inside the file.
TEST(ModuleImage, OnlyAWholeSharedObjectOfThisMachineIsLoaded) {
    const Bytes module = BuiltModule();
    // Must come before HeaderOf, which would read past the end of an empty or tiny buffer.
    ASSERT_GT(module.size(), sizeof(ElfW(Ehdr)));
    const ElfW(Ehdr) header = HeaderOf(module);
    // The first byte after the program header table: with a table at 64 and nine entries of 56
    // bytes it is 568, so a cut to 567 bytes loses part of the last entry.
    const std::size_t tableEnd = header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr));
    struct Case {
        const char* what;
        Bytes bytes;
        ModuleImage expected;
    } cases[] = {
        {"the module as built", module, ModuleImage::Whole},
        {"empty", {}, ModuleImage::NotElf},
        {"garbage", Bytes(4096, 0x5a), ModuleImage::NotElf},
        {"a header's worth less one byte", Bytes(module.begin(), module.begin() + sizeof header - 1),
         ModuleImage::NotElf},
        {"cut within the program headers", Bytes(module.begin(), module.begin() + tableEnd - 1),
         ModuleImage::Truncated},
        {"cut after the program headers", Bytes(module.begin(), module.begin() + tableEnd),
         ModuleImage::Truncated},
        {"cut halfway through its segments",
         Bytes(module.begin(), module.begin() + LoadedEnd(module) / 2), ModuleImage::Truncated},
        {"cut a byte short of its last segment",
         Bytes(module.begin(), module.begin() + LoadedEnd(module) - 1), ModuleImage::Truncated},
        {"only the sections after its segments lost",
         Bytes(module.begin(), module.begin() + LoadedEnd(module)), ModuleImage::Whole},
        {"the other word size",
         WithHeader(module, [](ElfW(Ehdr)& h) { h.e_ident[EI_CLASS] ^= ELFCLASS32 ^ ELFCLASS64; }),
         ModuleImage::NotLoadable},
        {"the other byte order",
         WithHeader(module, [](ElfW(Ehdr)& h) { h.e_ident[EI_DATA] ^= ELFDATA2LSB ^ ELFDATA2MSB; }),
         ModuleImage::NotLoadable},
        {"an executable", WithHeader(module, [](ElfW(Ehdr)& h) { h.e_type = ET_EXEC; }),
         ModuleImage::NotLoadable},
        {"no program headers", WithHeader(module, [](ElfW(Ehdr)& h) { h.e_phnum = 0; }),
         ModuleImage::NotLoadable},
        {"program headers of another size",
         WithHeader(module, [](ElfW(Ehdr)& h) { h.e_phentsize = sizeof(ElfW(Phdr)) + 1; }),
         ModuleImage::NotLoadable},
        {"program headers past the end",
         WithHeader(module, [&](ElfW(Ehdr)& h) { h.e_phoff = module.size(); }),
         ModuleImage::Truncated},
        {"program headers at the end of the address space",
         WithHeader(module, [](ElfW(Ehdr)& h) { h.e_phoff = ~ElfW(Off){0} - 8; }),
         ModuleImage::Truncated},
        {"more program headers than the file holds",
         WithHeader(module, [](ElfW(Ehdr)& h) { h.e_phnum = 0xffff; }), ModuleImage::Truncated},
        {"a segment longer than the file",
         WithLastLoad(module, [&](ElfW(Phdr)& p) { p.p_filesz = module.size(); }),
         ModuleImage::Truncated},
        {"a segment whose end wraps around",
         WithLastLoad(module, [](ElfW(Phdr)& p) { p.p_filesz = ~ElfW(Xword){0} - 16; }),
         ModuleImage::Truncated},
    };
    for (const Case& c : cases) {
        const ModuleImage image = CheckModuleImage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(image, c.expected) << c.what;
        // The text must be empty for Whole and non-empty for every other result, so each refusal
        // comes with a reason.
        EXPECT_EQ(*ModuleImageText(image) == '\0', image == ModuleImage::Whole) << c.what;
    }
}
