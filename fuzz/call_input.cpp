/*
 * Cuts fuzz input into method calls, reading from the front and never past the end.
 */
#include "fuzz/call_input.h"

#include <algorithm>
#include <cstring>

GVariant* ArgumentsFromBytes(const char* type, const std::uint8_t* data, std::size_t size) {
    // GVariant reads the data in place and needs it aligned: a copy of its own.
    gpointer copy = g_memdup2(data, size);
    // Marked as not trusted (FALSE), so GLib checks the bytes; g_free releases the copy along with
    // the value.
    GVariant* raw = g_variant_ref_sink(
        g_variant_new_from_data(G_VARIANT_TYPE(type), copy, size, FALSE, g_free, copy));
    GVariant* normal = g_variant_get_normal_form(raw);
    g_variant_unref(raw);
    return normal;
}

std::uint8_t CallReader::Byte() {
    if (m_size == 0) return 0;
    const std::uint8_t byte = *m_data;
    ++m_data;
    --m_size;
    return byte;
}

bool CallReader::Next(const Method* methods, std::size_t count, Call& call) {
    if (m_size < 3) return false;
    call.method = &methods[Byte() % count];
    std::size_t length = Byte();
    length |= static_cast<std::size_t>(Byte()) << 8;
    // The length is low byte first: 5 then 1 means 261, cut to 10 if only 10 bytes remain.
    length = std::min(length, m_size);
    call.params = ArgumentsFromBytes(call.method->in, m_data, length);
    m_data += length;
    m_size -= length;
    return true;
}
