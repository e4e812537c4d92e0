#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace ink_testing {

// The nib vectors a sheet gives its strokes.
enum class SheetNibs { None, InkLoad, Tilt };

// One pen look on the fixed stroke set.
struct PenSheet {
    QString name;  // file name stem of the golden image
    QString penStyle;
    quint32 color = 0xff1e2a4a;
    QString pattern = QStringLiteral("solid");
    SheetNibs nibs = SheetNibs::None;
    bool wetInk = false;
};

// The fixed stroke set painted in one look on a 420 x 260 sheet with a light grid, at
// the given device pixel ratio: a curve whose pressure swells and fades (width 3), a
// looping line in every direction (width 6), sharp corners left unsmoothed (width 10),
// dots of several widths and pressures, and straight strokes across, down and up.
// `throughPicture` records the strokes into a picture first and replays it, as the
// stroke caches do.
QImage renderPenSheet(const PenSheet& sheet, double pixelRatio, bool throughPicture = false);

}  // namespace ink_testing
