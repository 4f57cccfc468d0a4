/*
 * Decides from a file's bytes alone whether its ELF headers describe a shared object that is
 * wholly there. The checks go from the identity of the file to its kind, then to the program
 * header table and each segment, and every read is preceded by the bounds check it relies on.
 */
#include "dimmer/wayland/module_image.h"

#include <cstring>
#include <elf.h>
#include <link.h>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Whether [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    // The subtraction cannot wrap, as the first test comes before it: with size 100, offset 90 and
    // length 20, 20 <= 10 fails.
    return offset <= size && length <= size - offset;
}

} // namespace

ModuleImage CheckModuleImage(const std::uint8_t* data, std::size_t size) {
    ElfW(Ehdr) header;
    if (size < sizeof header) return ModuleImage::NotElf;
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return ModuleImage::NotElf;
    // The entry size must match too, because the loop below steps through the table by
    // sizeof(ElfW(Phdr)).
    if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeData ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phnum == 0)
        return ModuleImage::NotLoadable;
    const std::uint64_t table = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (!Inside(header.e_phoff, table, size)) return ModuleImage::Truncated;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        // Copied out, since the file's offset need not be aligned for the struct.
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        // The size in the file counts, not the size in memory, which may be larger for zero-filled
        // data.
        if (!Inside(segment.p_offset, segment.p_filesz, size)) return ModuleImage::Truncated;
    }
    return ModuleImage::Whole;
}

const char* ModuleImageText(ModuleImage image) {
    switch (image) {
    case ModuleImage::Whole: return "";
    case ModuleImage::NotElf: return "it is not a shared library (no ELF header)";
    case ModuleImage::NotLoadable: return "it is not a shared library of this machine's kind";
    case ModuleImage::Truncated: return "it is cut short (a part the loader maps lies past its end)";
    }
    return "";
}
