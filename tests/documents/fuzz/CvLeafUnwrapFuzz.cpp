// libFuzzer target: unwrapping a received file must give bytes or one of its errors.

#include "documents/CvLeafTransport.h"
#include "documents/DocumentErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QByteArray inner = notes::CvLeafTransport::unwrap(bytes);
        (void)inner;
    } catch (const notes::FormatError&) {
    }
    return 0;
}
