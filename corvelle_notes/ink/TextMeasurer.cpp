/*
 * Turns the runs of a styled text into fonts and lays them out as wrapped lines, placing each line
 * and adding up the extent. layOut() first walks the runs to collect the string, the font ranges
 * and the spans, then walks the lines and looks up the spans to find each line's height; measure()
 * returns the extent of that same result. Fonts are built from the root style plus a run's
 * overrides and bound to one shared device, so sizes stay in page units. Composing text is woven
 * in by shifting positions, and the spans stay sorted because the line pass relies on it.
 */
#include "ink/TextMeasurer.h"

#include <QImage>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {

namespace {

// Font sizes are page units. QFont keeps fractional sizes only as points, so the layout
// runs on a device of 72 dpi, where one point is one page unit.
const QPaintDevice& layoutDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);  // 72.009 dpi, taken as 72
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

// A size that is zero, negative, infinite or NaN becomes 1, so neither a font nor a line height is
// ever built from it.
double usableSize(double size) {
    return std::isfinite(size) && size > 0 ? size : 1;
}

}  // namespace

FontTextMeasurer::FontTextMeasurer(QString defaultFamily) : defaultFamily_(std::move(defaultFamily)) {}

QFont FontTextMeasurer::rootFont(const StyledText& text) const {
    QFont font;
    const QString family = text.fontFamily.value_or(defaultFamily_);
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPointSizeF(usableSize(text.fontSize));
    font.setWeight(text.bold ? QFont::Bold : QFont::Normal);
    font.setKerning(true);
    return QFont(font, &layoutDevice());
}

// Starts from the root font, so a size or weight the run leaves unset is inherited; the underline
// is taken from the run as it stands.
QFont FontTextMeasurer::runFont(const StyledText& text, const StyledRun& run) const {
    QFont font = rootFont(text);
    if (run.fontSize)
        font.setPointSizeF(usableSize(*run.fontSize));
    if (run.bold)
        font.setWeight(*run.bold ? QFont::Bold : QFont::Normal);
    font.setUnderline(run.underline);
    return QFont(font, &layoutDevice());
}

TextExtent FontTextMeasurer::measure(const StyledText& text, double maxWidth) const {
    return layOut(text, maxWidth).extent;
}

StyledTextLayout FontTextMeasurer::layOut(const StyledText& text, double maxWidth, const TextPreedit& preedit) const {
    // Line breaks of the text become line separators, which the layout honours.
    StyledTextLayout result;
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    // The composing text sits inside the layout's string at its position; formats and
    // spans are given in layout positions, so what follows it moves along.
    const qsizetype committedSize = [&] {
        qsizetype size = 0;
        for (const StyledRun& run : text.runs)
            size += run.text.size();
        return size;
    }();
    // A position beyond the committed text switches composing off, and the text is laid out as if
    // there were no preedit.
    const bool composing = preedit.active() && preedit.position <= committedSize;
    const qsizetype at = composing ? preedit.position : -1;
    const qsizetype shift = composing ? preedit.text.size() : 0;
    const StyledRun* before = nullptr;  // the run whose last character precedes the preedit
    qsizetype committed = 0;
    const auto addRange = [&](qsizetype start, qsizetype length, const QFont& font) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setFont(font);
        formats.append(range);
    };
    for (const StyledRun& run : text.runs) {
        if (run.text.isEmpty())
            continue;
        const qsizetype start = committed;
        const qsizetype end = committed + run.text.size();
        committed = end;
        if (composing && start < at)
            before = &run;
        const QFont font = runFont(text, run);
        QString part = run.text;
        // One character replaces one character, so the run lengths still match positions in the
        // string.
        part.replace(QLatin1Char('\n'), QChar::LineSeparator);
        plain += part;
        // Only a preedit strictly inside a run splits it. For a run of 5 characters at 0 and a
        // preedit of 2 at position 3, the spans are 0..3 and 5..7, leaving 3..5 for the composing
        // text. A run starting right at the preedit is shifted whole.
        if (composing && start < at && at < end) {
            addRange(start, at - start, font);
            addRange(at + shift, end - at, font);
            result.spans.push_back({start, at, &run});
            result.spans.push_back({at + shift, end + shift, &run});
        } else {
            const qsizetype offset = composing && start >= at ? shift : 0;
            addRange(start + offset, end - start, font);
            result.spans.push_back({start + offset, end + offset, &run});
        }
    }
    if (composing) {
        result.preedit = TextPreedit{at, preedit.text};
        // The run lives on the heap so that the span pointing to it stays valid when the result is
        // moved. With no run before the preedit, a default run is used.
        result.preeditRun = std::make_unique<StyledRun>(before ? *before : StyledRun{});
        result.preeditRun->text = preedit.text;
        result.preeditRun->underline = true;
        addRange(at, shift, runFont(text, *result.preeditRun));
        const StyledTextLayout::Span span{at, at + shift, result.preeditRun.get()};
        // Inserted before the first span that follows the preedit, which keeps the spans in layout
        // order.
        const auto place = std::find_if(result.spans.begin(), result.spans.end(),
                                        [&](const StyledTextLayout::Span& s) { return s.start >= at + shift; });
        result.spans.insert(place, span);
    }

    if (plain.isEmpty() && !composing) {
        result.extent = TextExtent{text.lineHeight * usableSize(text.fontSize), 0};
        return result;
    }

    result.layout = std::make_unique<QTextLayout>(plain, rootFont(text), const_cast<QPaintDevice*>(&layoutDevice()));
    QTextLayout& layout = *result.layout;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The preedit is not part of `plain`; the layout inserts it itself, and the formats already
    // count its characters.
    if (composing)
        layout.setPreeditArea(int(at), preedit.text);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);

    const auto spanSize = [&](const StyledTextLayout::Span& span) {
        return usableSize(span.run->fontSize.value_or(text.fontSize));
    };
    // An unusable width becomes 1, which still yields lines, since wrapping may break anywhere.
    const double width = std::isfinite(maxWidth) && maxWidth > 0 ? maxWidth : 1;
    const std::vector<StyledTextLayout::Span>& spans = result.spans;
    double y = 0;
    std::size_t run = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        // The tallest run touching this line sets its height.
        while (run < spans.size() && spans[run].end <= start)
            ++run;
        double tallest = 0;
        for (std::size_t r = run; r < spans.size(); ++r) {
            tallest = std::max(tallest, spanSize(spans[r]));
            if (spans[r].end >= end)
                break;
        }
        // No span is left for a line that starts where the last span ends, so the root size gives
        // its height.
        if (tallest == 0)
            tallest = usableSize(text.fontSize);
        const double lineHeight = text.lineHeight * tallest;
        const double natural = line.ascent() + line.descent();
        // With ascent 9, descent 3 and a line height of 18, the baseline lies at 9 * 18 / 12 =
        // 13.5, so the line moves down by 4.5 and 1.5 remains below it.
        const double baseline = natural > 0 ? line.ascent() * lineHeight / natural : line.ascent();
        line.setPosition(QPointF(0, y + baseline - line.ascent()));
        y += lineHeight;
        result.extent.widestLine = std::max(result.extent.widestLine, line.naturalTextWidth());
    }
    layout.endLayout();
    result.extent.height = y;
    return result;
}

}  // namespace notes
