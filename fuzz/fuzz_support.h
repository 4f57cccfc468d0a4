#pragma once
// What the fuzz targets share: the toolkit started once without a display, and a private file
// holding one input, for readers that take a path.

#include <cstddef>
#include <cstdint>
#include <string>

// Starts the toolkit's base library once (strings, files, streams); no display is opened.
void StartToolkitOnce();

// A file of the fuzzer's own, in a private folder (under $TMPDIR, else in memory in /dev/shm)
// that each Write replaces; the folder goes at exit.
class InputFileOnDisk {
public:
    explicit InputFileOnDisk(const char* name);
    // Writes `size` bytes at `data` as the whole file and returns its path.
    const std::string& Write(const std::uint8_t* data, std::size_t size);
    // Writes `bytes` as the whole file at `path` (in the folder, beside this one).
    static void WriteAt(const std::string& path, const std::string& bytes);
    const std::string& Folder() const { return m_folder; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

// Stops the run with a message when a property of a target fails: libFuzzer keeps the input.
#define FUZZ_ASSERT(condition, ...)                                                            \
    do {                                                                                       \
        if (!(condition)) FuzzAssertFailed(#condition, __FILE__, __LINE__, ##__VA_ARGS__);     \
    } while (0)
[[noreturn]] void FuzzAssertFailed(const char* condition, const char* file, int line,
                                   const char* detail = nullptr);
