#include "dimmer/wayland/alpha_buffers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "dimmer/wayland/overlay_globals.h"
#include "single-pixel-buffer-v1-client-protocol.h"

namespace {

// Black premultiplied by `alpha`, as ARGB8888 stores it: only the alpha byte is set.
constexpr std::uint32_t PremultipliedBlack(std::uint32_t alpha) { return alpha << 24; }

} // namespace

AlphaBuffers::AlphaBuffers(const OverlayGlobals& globals) : m_globals(globals) {}

wl_buffer* AlphaBuffers::At(int opacity) {
    const auto alpha = static_cast<std::size_t>(std::clamp(opacity, 0, 255));
    if (m_buffers[alpha]) return m_buffers[alpha];
    if (m_globals.singlePixel) {
        // Each channel spans the whole 32 bits: 255 is 0xffffffff.
        m_buffers[alpha] = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(
            m_globals.singlePixel, 0, 0, 0, static_cast<std::uint32_t>(alpha) * 0x01010101u);
    } else if (!m_shmTried) {
        MakeShmBuffers();
    }
    return m_buffers[alpha];
}

// All 256 at once: a pool of 1 KiB, the pixels written once, the file closed as soon as the
// compositor has it.
void AlphaBuffers::MakeShmBuffers() {
    m_shmTried = true;
    constexpr std::size_t kBytes = 256 * sizeof(std::uint32_t);
    const int fd = memfd_create("quietlight-overlay", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, kBytes) != 0) {
        std::fprintf(stderr, "quietlight: cannot make the overlay's buffers: %s\n",
                     std::strerror(errno));
        if (fd >= 0) close(fd);
        return;
    }
    void* map = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "quietlight: cannot make the overlay's buffers: %s\n",
                     std::strerror(errno));
        close(fd);
        return;
    }
    auto* pixels = static_cast<std::uint32_t*>(map);
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) pixels[alpha] = PremultipliedBlack(alpha);
    munmap(map, kBytes);
    // Its size never changes again (the compositor maps it for writing too, so writes stay
    // allowed; nothing of this program writes it again).
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(m_globals.shm, fd, static_cast<std::int32_t>(kBytes));
    for (std::size_t alpha = 0; alpha < 256; ++alpha)
        m_buffers[alpha] = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(alpha * 4), 1,
                                                     1, 4, WL_SHM_FORMAT_ARGB8888);
    // The buffers keep the pool's memory.
    wl_shm_pool_destroy(pool);
    close(fd);
}

AlphaBuffers* TheAlphaBuffers() {
    const OverlayGlobals* globals = TheOverlayGlobals();
    if (!globals || !globals->Usable()) return nullptr;
    static AlphaBuffers buffers(*globals);
    return &buffers;
}
