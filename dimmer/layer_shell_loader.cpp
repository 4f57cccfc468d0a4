// Loads the layer-shell module (dimmer/layer_shell_module.cpp) from beside the helper programs.

#include <cstdio>
#include <dlfcn.h>
#include <string>

#include "base/libexec_path.h"
#include "dimmer/layer_shell_module.h"

namespace {

const LayerShellCalls* Load() {
    const std::string path = LibexecModulePath(kLayerShellModuleName);
    if (path.empty()) {
        std::fprintf(stderr, "quietlight: the layer-shell module %s is missing\n",
                     kLayerShellModuleName);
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
