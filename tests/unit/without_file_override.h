#pragma once
// Permission checks as an ordinary user meets them, also when the tests run as root (as CI
// does): for its lifetime, the process's effective capabilities lack the two that let root read
// and write past a file's mode bits.

#include <cstdint>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (!Get(m_saved)) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
        m_lowered = Set(lowered);
    }
    ~WithoutFileOverride() {
        if (m_lowered) Set(m_saved);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    static std::uint32_t Bit(int capability) { return std::uint32_t{1} << capability; }
    static bool Get(__user_cap_data_struct* data) {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data) {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};
