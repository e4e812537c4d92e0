#pragma once

#include "ink/InkPainter.h"

namespace notes {

// A page painter that fits the whole page, centred and in its aspect ratio, into any
// size (the library's create card shows a page's paper this way).
class PaperCenterPainter final : public InkPainter {
public:
    using InkPainter::InkPainter;
    void paint(QPainter& canvas, QSizeF size) override;
};

}  // namespace notes
