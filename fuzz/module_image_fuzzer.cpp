// The layer-shell module as the program finds it on disk, before the dynamic loader maps it: the
// check must never read outside the file's bytes, and a file it calls whole must have every
// segment its program headers name inside the file.
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <link.h>

#include "dimmer/wayland/module_image.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ModuleImage image = CheckModuleImage(data, size);
    FUZZ_ASSERT((*ModuleImageText(image) == '\0') == (image == ModuleImage::Whole),
                "a reason for every refusal, and none for a whole file");
    if (image != ModuleImage::Whole) return 0;
    ElfW(Ehdr) header;
    FUZZ_ASSERT(size >= sizeof header);
    std::memcpy(&header, data, sizeof header);
    FUZZ_ASSERT(header.e_phnum > 0 && header.e_phentsize == sizeof(ElfW(Phdr)));
    FUZZ_ASSERT(header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr)) <= size,
                "the program headers lie inside the file");
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        FUZZ_ASSERT(segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset,
                    "every segment lies inside the file");
    }
    return 0;
}
