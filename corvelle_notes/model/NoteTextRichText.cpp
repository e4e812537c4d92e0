// The rich-text operations of a page object: the styled runs, the inner margins, the
// turn of a sticky note's text, replacing the text with its styles, decorating the
// selection and fitting font sizes to the box.

#include "model/NoteText.h"

#include "model/Whitespace.h"

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

// Translates one character style into a run without text. A missing color, size or bold leaves the
// run's field as StyledRun starts it, so that the values span sets on the whole text can apply.
StyledRun runStyle(const JsonMap* style, double scale) {
    StyledRun run;
    if (style == nullptr)
        return run;
    // Keeps the low 32 bits, so a negative number is accepted too: -1 becomes 0xFFFFFFFF.
    if (const std::optional<qint64> color = style->integerValue(u"color"))
        run.color = quint32(quint64(*color) & 0xFFFFFFFFu);
    if (const std::optional<double> size = style->numberValue(u"size"))
        run.fontSize = *size * scale;
    // The contains test separates a missing "bold" from a stored false, which must reach the run
    // to switch off the note's own bold. Underline has no value on the note, so missing simply
    // means false.
    if (style->contains(u"bold"))
        run.bold = style->boolValue(u"bold").value_or(false);
    run.underline = style->boolValue(u"underline").value_or(false);
    return run;
}

}  // namespace

// Joins neighbouring characters of equal style into runs. With bold on positions 1 and 2, "abcde"
// becomes the runs "a", "bc" and "de". Positions count UTF-16 units, and the scale applies to the
// base size and to each run's own size.
StyledText NoteText::span(double scale) const {
    StyledText styled;
    styled.color = color;
    styled.fontSize = fontSize * scale;
    styled.bold = bold;
    styled.lineHeight = 1.5;
    styled.fontFamily = fontFamily;

    const qsizetype length = text.size();
    qsizetype start = 0;
    while (start < length) {
        const JsonMap* style = styles.find(start);
        // A missing entry and an empty style mean the same, so they may share a run.
        const bool plain = style == nullptr || style->isEmpty();
        const QByteArray encoding = plain ? QByteArray() : style->encoded();
        qsizetype end = start + 1;
        while (end < length) {
            const JsonMap* next = styles.find(end);
            const bool nextPlain = next == nullptr || next->isEmpty();
            if (plain != nextPlain)
                break;
            // Different entries can hold equal styles, so the encoded forms decide; the pointer
            // test comes first to spare encoding the same entry again.
            if (!plain && next != style && next->encoded() != encoding)
                break;
            ++end;
        }
        // Never end a run between the two halves of a surrogate pair.
        if (end < length && text[end - 1].isHighSurrogate())
            ++end;
        StyledRun run = runStyle(plain ? nullptr : style, scale);
        run.text = text.mid(start, end - start);
        styled.runs.append(std::move(run));
        start = end;
    }
    return styled;
}

// Shares out the height left over by one line of the largest font, at the 1.5 line height span
// uses, less 2. The bottom margin is served first, up to 8, then the top, up to 26. At size 26, a
// height of 150 leaves 109 and gives top 26, bottom 8; a height of 50 leaves 9 and gives top 1,
// bottom 8; a height of 30 gives 0 for both.
QMarginsF NoteText::textContentInsets() const {
    double largest = fontSize;
    for (const StyleMap::Entry& entry : styles) {
        if (const std::optional<double> size = entry.style.numberValue(u"size"))
            largest = std::max(largest, *size);
    }
    const double slack = std::max(height - 1.5 * largest - 2, 0.0);
    const double bottom = std::min(slack, 8.0);
    const double top = std::min(std::max(slack - bottom, 0.0), 26.0);
    return QMarginsF(8, top, 8, bottom);
}

int NoteText::effectiveTextQuarterTurns() const {
    if (!sticky)
        return 0;
    // Once there is text, the stored turn counts. The mask brings it into 0 to 3, negatives
    // included: -1 becomes 3 and 5 becomes 1.
    if (!isBlank(text))
        return int(textQuarterTurns & 3);
    if (!std::isfinite(angle))
        return 0;
    // A blank sticky note gets the turn that cancels its rotation to the nearest quarter: an angle
    // of pi/2 is 1 turn, negated to -1, then raised to 3. The reduction by fmod comes before the
    // cast because a huge angle would not fit an int.
    const double turns = std::round(angle / (std::numbers::pi / 2));
    double reduced = std::fmod(-turns, 4.0);
    if (reduced < 0)
        reduced += 4;
    return int(reduced) & 3;
}

void NoteText::replaceText(const QString& newText) {
    // Fixes the turn at the moment a blank note gets its first text. It must run before the text
    // changes, since effectiveTextQuarterTurns follows the angle only while the text is blank.
    if (sticky && isBlank(text) && !isBlank(newText))
        textQuarterTurns = effectiveTextQuarterTurns();

    const qsizetype oldLength = text.size();
    const qsizetype newLength = newText.size();
    // Finds the edited middle by stripping the common start and end. For "abcd" to "abXcd" the
    // prefix is 2, the suffix 2 and the shift 1: styles 0 and 1 stay, 2 and 3 move to 3 and 4, and
    // the new position 2 inherits from position 1. The suffix stops at the prefix so that the two
    // never overlap.
    qsizetype prefix = 0;
    while (prefix < oldLength && prefix < newLength && text[prefix] == newText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix &&
           text[oldLength - 1 - suffix] == newText[newLength - 1 - suffix])
        ++suffix;

    const qint64 shift = qint64(newLength) - qint64(oldLength);
    StyleMap rebuilt;
    for (const StyleMap::Entry& entry : styles) {
        if (entry.index < prefix) {
            rebuilt.insert(entry.index, entry.style);
        } else if (entry.index >= oldLength - suffix) {
            // Stored style keys may be any 64-bit number, even far past the text, so the move is
            // checked and an entry that would overflow is dropped.
            qint64 moved = 0;
            if (!__builtin_add_overflow(entry.index, shift, &moved))
                rebuilt.insert(moved, entry.style);
        }
    }
    // Looked up in the old map, by old positions. The pointer refers into styles, so styles may be
    // replaced only after the loop. An edit at the very start takes the style of the old first
    // character.
    const JsonMap* inherited = styles.find(prefix > 0 ? prefix - 1 : 0);
    if (inherited != nullptr) {
        for (qsizetype i = prefix; i < newLength - suffix; ++i)
            rebuilt.insert(i, *inherited);
    }
    styles = std::move(rebuilt);
    text = newText;
}

// With a selection, only the characters in it are styled. Without one, the note's own bold, color
// or size changes and the value is also set on each character, because a character's own style
// would otherwise hide the new base value. Underline exists only in the character styles.
void NoteText::decorate(const QString& key, StyleValue value) {
    const bool emptySelection =
        selection.start < 0 || selection.end < 0 || selection.start == selection.end;
    if (emptySelection) {
        if (key == QLatin1String("bold")) {
            if (const bool* flag = std::get_if<bool>(&value))
                bold = *flag;
        } else if (key == QLatin1String("color")) {
            if (const qint64* argb = std::get_if<qint64>(&value))
                color = quint32(quint64(*argb) & 0xFFFFFFFFu);
        } else if (key == QLatin1String("size")) {
            if (const qint64* size = std::get_if<qint64>(&value))
                fontSize = double(*size);
            else if (const double* realSize = std::get_if<double>(&value))
                fontSize = *realSize;
        }
    }
    // The end is clamped because replaceText leaves the selection alone, so it can reach past a
    // text that has become shorter.
    const qsizetype start = emptySelection ? 0 : selection.start;
    const qsizetype end =
        emptySelection ? text.size() : std::clamp<qsizetype>(selection.end, 0, text.size());
    for (qsizetype i = start; i < end; ++i) {
        JsonMap& style = styles[i];
        std::visit([&](auto v) { style.set(key, v); }, value);
    }
}

// Searches by bisection for the largest common factor at which the text fits the box, keeping the
// proportions between the font sizes.
void NoteText::scaleTextForBox(const TextMeasurer& measurer) {
    if (sticky || photo || shape || chart || text.isEmpty())
        return;
    const double baseFontSize = fontSize;
    // The original sizes are copied first because apply overwrites them; each trial must scale
    // from these, or the factors would multiply up.
    QList<std::pair<qint64, double>> baseSizes;
    for (const StyleMap::Entry& entry : styles) {
        if (const std::optional<double> size = entry.style.numberValue(u"size"))
            baseSizes.append({entry.index, *size});
    }
    auto apply = [&](double factor) {
        fontSize = baseFontSize * factor;
        for (const auto& [index, size] : baseSizes) {
            if (JsonMap* style = styles.find(index))
                style->set(u"size", size * factor);
        }
    };
    double low = 0.01;
    // Caps the base font size at 1024: size 26 gives a factor of about 39.4. The lower limit of 1
    // avoids a division by zero.
    double high = 1024 / std::max(baseFontSize, 1.0);
    for (int step = 0; step < 20; ++step) {
        const double mid = (low + high) / 2;
        apply(mid);
        // The margins depend on the font sizes just applied, so they are computed anew for each
        // trial.
        const QMarginsF insets = textContentInsets();
        const double availableWidth = std::max(width - insets.left() - insets.right() - 2, 1.0);
        const double availableHeight = std::max(height - insets.top() - insets.bottom() - 2, 1.0);
        const TextExtent extent = measurer.measure(span(1), availableWidth);
        if (extent.height <= availableHeight && extent.widestLine <= availableWidth)
            low = mid;
        else
            high = mid;
    }
    // The last trial may have been one that did not fit, so the sizes are set once more from low,
    // the largest factor seen to fit, or 0.01 if none did.
    apply(low);
}

}  // namespace notes
