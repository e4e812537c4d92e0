#pragma once

// QR codes of device-login links, encoded by libqrencode: byte mode, error correction
// level M (a phone reads it from a screen at an angle), and painted with whole-pixel
// modules and no smoothing so that every module edge stays sharp.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <optional>

namespace notes {

struct QrCodeMatrix {
    int size = 0;           // modules per side, without the quiet zone
    QVector<quint8> dark;   // size * size, row by row; 1 for a dark module

    bool isDark(int x, int y) const { return dark[y * size + x] != 0; }
    bool operator==(const QrCodeMatrix&) const = default;

    // The code of `text` (its UTF-8 bytes), or nothing when it does not fit a QR code.
    static std::optional<QrCodeMatrix> encode(const QString& text);
    // One pixel per module with a quiet zone of `quiet` light modules around it.
    QImage image(int quiet = 0) const;
};

// The largest whole number of pixels per module for which the code fits `side` pixels.
int qrModulePixels(int modules, int side);

}  // namespace notes
