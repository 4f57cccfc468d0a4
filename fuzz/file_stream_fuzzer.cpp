// The byte-stream text layer over a file of the input's bytes: a short program at the head of
// the input (its first byte says how long) picks the readers and their buffer sizes, the rest is
// the file. Buffers are exactly the size promised, so a byte written past one is a finding.
#include <cstdint>
#include <vector>
#include <wx/string.h>

#include "fuzz/fuzz_support.h"
#include "net/file_stream.h"

namespace {

enum class Op : std::uint8_t {
    Line, LineUtf8, LineCp1252, Token, TokenUtf8, Ignore, SkipSpaces, SkipSpace, Char, Int32,
    Int16, UInt32, UInt16, Long, ULong, Float, Double, Section, Quoted, GetC, Read, Seek, Count
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    static InputFileOnDisk file("stream.txt");
    if (size == 0) return 0;
    const std::size_t programSize = std::min<std::size_t>(data[0] % 64, size - 1);
    const std::uint8_t* program = data + 1;
    file.Write(data + 1 + programSize, size - 1 - programSize);
    InputFile in;
    FUZZ_ASSERT(in.Open(wxString::FromUTF8(file.Path().c_str())));
    // Each step is an operation and a size; the program runs again while the file lasts.
    for (int step = 0; step < 256 && programSize >= 2; ++step) {
        const std::uint8_t opByte = program[(2 * step) % (programSize & ~std::size_t(1))];
        const std::size_t n = program[(2 * step + 1) % (programSize & ~std::size_t(1))] % 40 + 1;
        switch (static_cast<Op>(opByte % static_cast<std::uint8_t>(Op::Count))) {
            case Op::Line: { std::vector<char> b(n); in.ReadLine(b.data(), n); break; }
            case Op::LineUtf8: { std::vector<wchar_t> b(n + 1); in.ReadLineUtf8(b.data(), n); break; }
            case Op::LineCp1252: { std::vector<wchar_t> b(n + 1); in.ReadLineCp1252(b.data(), n); break; }
            case Op::Token: { std::vector<char> b(n); FUZZ_ASSERT(in.ReadToken(b.data(), n) <= n); break; }
            case Op::TokenUtf8: { std::vector<wchar_t> b(n + 1); in.ReadTokenUtf8(b.data(), n); break; }
            case Op::Ignore: in.Ignore(n, opByte); break;
            case Op::SkipSpaces: in.SkipSpaces(); break;
            case Op::SkipSpace: in.SkipSpace(); break;
            case Op::Char: { char v; in >> v; break; }
            case Op::Int32: { int32_t v; in >> v; break; }
            case Op::Int16: { int16_t v; in >> v; break; }
            case Op::UInt32: { uint32_t v; in >> v; break; }
            case Op::UInt16: { uint16_t v; in >> v; break; }
            case Op::Long: { long v; in >> v; break; }
            case Op::ULong: { unsigned long v; in >> v; break; }
            case Op::Float: { float v; in >> v; break; }
            case Op::Double: { double v; in >> v; break; }
            case Op::Section: FindSection(in, n % 2 ? L"General" : L"Pr\u00e9f\u00e9rences"); break;
            case Op::Quoted: {
                std::vector<wchar_t> b(n);
                const int32_t before = in.Tell();
                // A string refused leaves the stream where it was.
                if (!ReadQuoted(in, b.data(), n, opByte % 2 ? '"' : '\''))
                    FUZZ_ASSERT(in.Tell() == before);
                break;
            }
            case Op::GetC: FUZZ_ASSERT(in.GetC() <= 255); break;
            case Op::Read: { std::vector<char> b(n); FUZZ_ASSERT(in.Read(b.data(), n) <= n); break; }
            case Op::Seek: in.ResetError(); in.Seek(static_cast<int32_t>(n) - 4); break;
            case Op::Count: break;
        }
        if (!in.IsOk()) break;
    }
    return 0;
}
