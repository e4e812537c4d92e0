#pragma once

// The text measurer of the application's real fonts: lays a page object's styled text
// out with Qt's text layout, as the page painter shows it, and reports its extent.

#include "model/StyledText.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace notes {

// Text that an input method is composing, shown at a position of the committed text
// (UTF-16 units) without being part of it.
struct TextPreedit {
    qsizetype position = -1;  // below 0: no preedit
    QString text;
    bool active() const { return position >= 0 && !text.isEmpty(); }
};

// A styled text laid out in lines, positioned from the top of the box. With a preedit,
// layout positions count the preedit's characters where they stand (layoutPosition).
struct StyledTextLayout {
    // Where each non-empty run stands in the laid-out text.
    struct Span {
        qsizetype start;
        qsizetype end;
        const StyledRun* run;
    };
    std::unique_ptr<QTextLayout> layout;  // none for an empty text
    std::vector<Span> spans;
    TextExtent extent;
    TextPreedit preedit;
    // The composing text's run: the style of the character before it, underlined.
    std::unique_ptr<StyledRun> preeditRun;

    // A position of the committed text as a position of the layout.
    qsizetype layoutPosition(qsizetype position) const {
        return preedit.active() && position > preedit.position ? position + preedit.text.size() : position;
    }
};

class FontTextMeasurer final : public TextMeasurer {
public:
    // The family used where the text names none (empty: the platform default).
    explicit FontTextMeasurer(QString defaultFamily = QString());

    // Lines wrap at word boundaries, and inside a word that is wider than the maximum
    // width by itself. Each line is as high as its tallest run: the line height factor
    // times that run's font size. An empty text is one line of the root style.
    TextExtent measure(const StyledText& text, double maxWidth) const override;

    // The layout that measure() measures, with every line placed: the extra height of
    // a line is shared above and below in proportion to its ascent and descent. The
    // painter draws this same layout, so painted text fits as measured. The text must
    // outlive the result (the spans point into its runs).
    StyledTextLayout layOut(const StyledText& text, double maxWidth, const TextPreedit& preedit = {}) const;

    // The font of the root style or of a run (which inherits what it leaves unset).
    QFont rootFont(const StyledText& text) const;
    QFont runFont(const StyledText& text, const StyledRun& run) const;

private:
    QString defaultFamily_;
};

}  // namespace notes
