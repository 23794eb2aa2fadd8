// libFuzzer target for the RTF reader: any bytes must read without a crash,
// a hang or undefined behaviour, and what the writer makes of the result must
// read back to the same bytes.

#include "Rtf.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Rtf::Content content = Rtf::Read(input);
    if (content.paragraphs.empty()) std::abort();
    const QByteArray written = Rtf::Write(content);
    for (char c : written)
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    const QByteArray again = Rtf::Write(Rtf::Read(written));
    if (again != written) {
        std::fprintf(stderr, "write/read/write differs:\n%s\n---\n%s\n", written.constData(), again.constData());
        std::abort();
    }
    return 0;
}
