/*
 * Encodes text as a QR module matrix, renders it at one pixel per module, and picks a whole-number
 * display scale.
 */
#include "account_ui/QrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace notes {

std::optional<QrCodeMatrix> QrCodeMatrix::encode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0: the smallest version that holds the data.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    // A null result includes text too long for the largest symbol.
    if (!code || code->width <= 0)
        return std::nullopt;
    QrCodeMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(qsizetype(code->width) * code->width);
    // Only the lowest bit means dark; libqrencode keeps flags in the others.
    for (qsizetype i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = code->data[i] & 1;
    return matrix;
}

QImage QrCodeMatrix::image(int quiet) const {
    // The border counts twice: size 21 with quiet 4 gives 29.
    const int side = size + 2 * quiet;
    QImage picture(side, side, QImage::Format_Grayscale8);
    picture.fill(255);
    for (int y = 0; y < size; ++y) {
        uchar* line = picture.scanLine(y + quiet);
        for (int x = 0; x < size; ++x)
            if (isDark(x, y))
                line[x + quiet] = 0;
    }
    return picture;
}

// Rounds down to fit: 29 modules in 100 give 3, but the minimum of 1 overflows a side below 29.
int qrModulePixels(int modules, int side) { return modules > 0 ? std::max(1, side / modules) : 0; }

}  // namespace notes
