/*
 * Inflates a raw deflate stream, one without zlib or gzip header, into a buffer allocated up front
 * at the output limit. One loop fills that buffer; if it fills before the stream end is seen, a
 * second loop checks that nothing more would come out. Errors, truncation and excess output all
 * give nullopt, and bytes after the stream end are ignored.
 */
#include "documents/BoundedInflate.h"

#include <zlib.h>

#include <limits>

namespace notes {

std::optional<QByteArray> inflateRawBounded(QByteArrayView compressed, qsizetype maxOutput) {
    if (maxOutput < 0)
        return std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out(maxOutput, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    qsizetype inLeft = compressed.size();
    qsizetype outLeft = maxOutput;
    // zlib counts available bytes in uInt, so larger buffers are handed over in steps; inflate
    // advances next_in and next_out itself.
    constexpr qsizetype kStep = std::numeric_limits<uInt>::max() / 2;
    int rc = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = uInt(std::min(inLeft, kStep));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft > 0) {
            z.avail_out = uInt(std::min(outLeft, kStep));
            outLeft -= z.avail_out;
        }
        if (z.avail_out == 0)
            break;  // the output is full; see below whether the stream ends here
        const uInt availIn = z.avail_in, availOut = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            return std::nullopt;
        }
        // Z_BUF_ERROR alone is not fatal, since the next round may supply more input or output
        // space.
        if (z.avail_in == availIn && z.avail_out == availOut && inLeft == 0) {
            // No progress and no more input: the stream is truncated.
            inflateEnd(&z);
            return std::nullopt;
        }
    }
    if (rc != Z_STREAM_END) {
        // The output is full. The stream must end here without producing another byte.
        unsigned char spare = 0;
        // With maxOutput 5, a 5-byte result may still have its end marker unread, which this loop
        // consumes; a sixth byte would land in spare and fail.
        for (;;) {
            if (z.avail_in == 0 && inLeft > 0) {
                z.avail_in = uInt(std::min(inLeft, kStep));
                inLeft -= z.avail_in;
            }
            z.next_out = &spare;
            z.avail_out = 1;
            const uInt availIn = z.avail_in;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END && z.avail_out == 1)
                break;
            if (z.avail_out == 0 || (rc != Z_OK && rc != Z_BUF_ERROR) ||
                (z.avail_in == availIn && inLeft == 0)) {
                inflateEnd(&z);
                return std::nullopt;
            }
        }
    }
    const qsizetype produced = qsizetype(z.total_out);
    inflateEnd(&z);
    // total_out never includes the spare byte here, because success requires it unwritten.
    out.truncate(produced);
    return out;
}

}  // namespace notes
