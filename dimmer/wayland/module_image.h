#pragma once
// What the dynamic loader will map from a shared object, checked before it is loaded: the
// loader maps every segment its program headers name, and touching a page of a mapping that
// lies past the end of the file kills the process (SIGBUS) instead of failing the load.

#include <cstddef>
#include <cstdint>

enum class ModuleImage {
    Whole,        // every segment the program headers name lies inside the file
    NotElf,       // no ELF header (an empty file, garbage)
    NotLoadable,  // an ELF file, but not a shared object of this machine's kind
    Truncated,    // a program header, or a segment it names, runs past the end of the file
};

// Checks the file's bytes, `size` of them: the whole file as read.
ModuleImage CheckModuleImage(const std::uint8_t* data, std::size_t size);

// The reason in words, for a line on stderr (empty for Whole).
const char* ModuleImageText(ModuleImage image);
