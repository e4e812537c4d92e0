#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;

namespace quillvane {

// The most dots per inch a PDF page is rendered at for printing.
inline constexpr int kPrintMaxDpi = 300;

// Prints a PDF document on a printer that is set up already: each page in turn (or the
// pages of the printer's chosen range) is rendered with QtPdf at the printer's resolution
// but at most 300 dpi, fitted into the printable area with its aspect ratio kept and
// centred, and dropped before the next one, so one page raster is held at a time. False,
// with `error` set, when the bytes are not a PDF document or the printer cannot be
// painted on.
bool PrintPdfPages(QPrinter& printer, const QByteArray& pdf, QString* error = nullptr);

}  // namespace quillvane
