// Loads the layer-shell module (dimmer/wayland/layer_shell_module.cpp) from beside the helper programs.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/libexec_path.h"
#include "dimmer/wayland/layer_shell_module.h"
#include "dimmer/wayland/module_image.h"

namespace {

// Far above the module's real size; a file this large is no module of this program's.
constexpr std::size_t kMaxModuleBytes = 64u << 20;

std::string Unreadable(int error) { return std::string("it is unreadable: ") + std::strerror(error); }

// The module's bytes, or the reason they cannot be had, for a line on stderr.
bool ReadModule(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = Unreadable(errno);
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kMaxModuleBytes) {
        why = "it is too large to be the module";
        close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = Unreadable(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;  // shorter than it said: what is there is checked
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    close(fd);
    return true;
}

const LayerShellCalls* Load() {
    const std::string path = LibexecModulePath(kLayerShellModuleName);
    if (path.empty()) {
        std::fprintf(stderr, "quietlight: the layer-shell module %s is missing\n",
                     kLayerShellModuleName);
        return nullptr;
    }
    // The loader maps the file as its headers describe it: a file cut short (a failed copy,
    // a full disk) would kill the process at the first touch of a page past its end.
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadModule(path, bytes, why)) {
        std::fprintf(stderr, "quietlight: cannot load %s: %s\n", path.c_str(), why.c_str());
        return nullptr;
    }
    const ModuleImage image = CheckModuleImage(bytes.data(), bytes.size());
    if (image != ModuleImage::Whole) {
        std::fprintf(stderr, "quietlight: cannot load %s: %s\n", path.c_str(),
                     ModuleImageText(image));
        return nullptr;
    }
    // Never unloaded: the toolkit keeps the library's surfaces and handlers to the end.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Most often the layer-shell library itself is missing (libgtk-layer-shell0).
        std::fprintf(stderr, "quietlight: cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    using Entry = const LayerShellCalls* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, QUIETLIGHT_LAYER_SHELL_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "quietlight: %s has no %s\n", path.c_str(),
                     QUIETLIGHT_LAYER_SHELL_ENTRY);
        return nullptr;
    }
    return entry();
}

} // namespace

const LayerShellCalls* LayerShell() {
    static const LayerShellCalls* const calls = Load();
    return calls;
}
