/*
 * Checks bytes for well-formed UTF-8 in one pass and decodes them only when the whole input
 * passes. The lead byte gives the number of bytes that follow and the range of the second one,
 * which is where overlong forms, surrogates and values above U+10FFFF show.
 */
#include "model/StrictUtf8.h"

namespace notes {

bool isStrictUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2;
            lo = 0xA0;
        } else if (c == 0xED) {
            extra = 2;
            hi = 0x9F;  // no surrogates
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            extra = 2;
        } else if (c == 0xF0) {
            extra = 3;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3;
            hi = 0x8F;
        } else {
            // Continuation bytes without a lead, and the bytes C0, C1 and F5 to FF, end here.
            return false;
        }
        // The lead byte counts too: E3 81 at the end has two bytes left and extra is 2, so it is
        // cut short.
        if (n - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    if (!isStrictUtf8(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

}  // namespace notes
