#pragma once

// The text measurer of the application's real fonts: lays a page object's styled text
// out with Qt's text layout, as the page painter shows it, and reports its extent.

#include "model/StyledText.h"

#include <QFont>
#include <QString>

namespace notes {

class FontTextMeasurer final : public TextMeasurer {
public:
    // The family used where the text names none (empty: the platform default).
    explicit FontTextMeasurer(QString defaultFamily = QString());

    // Lines wrap at word boundaries, and inside a word that is wider than the maximum
    // width by itself. Each line is as high as its tallest run: the line height factor
    // times that run's font size. An empty text is one line of the root style.
    TextExtent measure(const StyledText& text, double maxWidth) const override;

    // The font of the root style or of a run (which inherits what it leaves unset).
    QFont rootFont(const StyledText& text) const;
    QFont runFont(const StyledText& text, const StyledRun& run) const;

private:
    QString defaultFamily_;
};

}  // namespace notes
