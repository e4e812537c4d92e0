// libFuzzer target: the strict cvleaf reader (entries, header, body) must refuse any
// input with one of its errors and never crash, hang or read out of bounds.

#include "documents/CvLeafCodec.h"
#include "documents/DocumentErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const notes::CvLeafEntries parts = notes::CvLeafCodec::entries(bytes);
        const boost::json::object head = notes::CvLeafCodec::header(parts);
        // No password: a protected file stops before the (slow) key derivation.
        notes::CvLeafCodec::decode(bytes, std::nullopt);
        (void)head;
    } catch (const notes::FormatError&) {
    } catch (const notes::DocumentTypeError&) {
    }
    return 0;
}
