#pragma once
// D-Bus calls from fuzz bytes, without a bus: each call is a method chosen by one byte and its
// arguments made from the bytes that follow as a serialized GVariant of the method's signature,
// taken in normal form (as GLib's own fuzzers build them): the handler gets a value of the type
// it declared, as GDBus hands it after checking the message.

#include <cstddef>
#include <cstdint>
#include <glib.h>

struct Method {
    const char* name;
    const char* in;   // signature of the arguments, a tuple type
    const char* out;  // signature of the reply
};

struct Call {
    const Method* method;
    GVariant* params;  // owned by the Call
};

class CallReader {
public:
    CallReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // The next call from the input among `methods` (`count` of them); false once it has ended.
    bool Next(const Method* methods, std::size_t count, Call& call);
    // One byte of the input for the target's own choices (0 once it has ended).
    std::uint8_t Byte();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// The arguments of type `type` from `size` bytes: a new value (never floating), in normal form.
GVariant* ArgumentsFromBytes(const char* type, const std::uint8_t* data, std::size_t size);
