/*
 * Turns the Markdown-like text of a coach answer into widgets. coachAnswerBlocks strips action
 * blocks and fences, puts display formulas on lines of their own with the help of coachMathRuns,
 * and sorts the lines into blocks, whose content coachInlinePieces cuts into normal, bold and
 * formula pieces. CoachAnswerText then builds one view per block that is not a gap: a
 * CoachEquation for a lone formula, a SelectableLine for selectable text, otherwise a
 * CoachTextLine that draws formulas inside its document. Formulas are typeset when first measured
 * or painted, and coachPlainText supplies the readable form where no layout results.
 */
#include "coach/CoachAnswerText.h"

#include "corvelle_ui/Theme.h"
#include "design/math/MathExpressionLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The captured name, star included, is used to find the matching end, so \begin{align*} is closed
// only by \end{align*}.
const QRegularExpression& environmentStart() {
    static const QRegularExpression pattern(
        QStringLiteral("\\\\begin\\{(aligned|align\\*?|gathered|gather\\*?|cases|matrix|pmatrix|bmatrix)\\}"));
    return pattern;
}

// The closing brace of the group opening at `open` (which must be "{"), or -1.
qsizetype closingBrace(const QString& text, qsizetype open) {
    // Counts nested groups: for "{a{b}c}" opened at 0 the inner brace at 4 brings the count back
    // to 1, and the one at 6 brings it to 0 and is returned.
    int count = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{'))
            ++count;
        else if (text[i] == QLatin1Char('}') && --count == 0)
            return i;
    }
    return -1;
}

// A bare \frac, \dfrac, \tfrac or \sqrt with its brace groups at p: the end of the
// formula (after its last brace), or -1.
qsizetype bareCommandEnd(const QString& text, qsizetype p) {
    static const QRegularExpression command(QStringLiteral("\\\\(?:dfrac|tfrac|frac|sqrt)"));
    // Anchored at p: an ordinary search would find a command further on and give an end that does
    // not belong to p.
    const QRegularExpressionMatch match =
        command.match(text, p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return -1;
    // A root needs one group and a fraction two. "\frac{1}{2}" at 0 ends at 11, while "\frac12"
    // and "\sqrt[3]{x}" have no brace where one is expected and give -1.
    const int groups = match.captured(0) == QLatin1String("\\sqrt") ? 1 : 2;
    qsizetype at = match.capturedEnd();
    for (int g = 0; g < groups; ++g) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        if (at >= text.size() || text[at] != QLatin1Char('{'))
            return -1;
        const qsizetype close = closingBrace(text, at);
        if (close < 0)
            return -1;
        at = close + 1;
    }
    return at;
}

QString removeActionBlocks(QString text) {
    // The lazy match keeps the text between two action blocks; a block without its closing tag
    // stays in the text.
    static const QRegularExpression blocks(QStringLiteral("\\[\\[CORVELLE_ACTIONS\\]\\].*?\\[\\[/CORVELLE_ACTIONS\\]\\]"),
                                           QRegularExpression::DotMatchesEverythingOption);
    return text.remove(blocks);
}

QString removeFences(QString text) {
    // The tagged fences go first, since removing the bare marks before them would leave the words
    // "markdown" and "text" behind. The fenced content itself stays.
    text.remove(QStringLiteral("```markdown"));
    text.remove(QStringLiteral("```text"));
    text.remove(QStringLiteral("```"));
    return text;
}

}  // namespace

QList<CoachMathRun> coachMathRuns(const QString& text) {
    QList<CoachMathRun> runs;
    if (text.isEmpty())
        return {CoachMathRun{}};
    // `a` is the start of the text not yet put into a run and `p` the place being tested. A
    // formula first flushes a..p as plain text, then moves both behind its end. "x $y$ z" gives "x
    // ", the formula "y" and " z".
    qsizetype a = 0;
    qsizetype p = 0;
    int found = 0;
    auto plain = [&](qsizetype end) {
        if (end > a)
            runs.append({text.mid(a, end - a), false, false});
    };
    // After kCoachMaxFormulas formulas the scan stops, and the remainder becomes one plain run
    // with its delimiters still in it.
    while (p < text.size() && found < kCoachMaxFormulas) {
        // An environment, whole.
        const QRegularExpressionMatch environment = environmentStart().match(
            text, p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (environment.hasMatch()) {
            const QString end = QStringLiteral("\\end{") + environment.captured(1) + QLatin1Char('}');
            // Without its end the environment is not taken whole; the tests below go on, so a
            // formula inside it can still be found.
            const qsizetype close = text.indexOf(end, environment.capturedEnd());
            if (close >= 0) {
                plain(p);
                // The run keeps its \begin and \end, unlike the delimited forms, whose delimiters
                // are cut off.
                runs.append({text.mid(p, close + end.size() - p), true, true});
                ++found;
                p = a = close + end.size();
                continue;
            }
        }
        QString closing;
        qsizetype openLength = 0;
        bool display = false;
        const QStringView rest = QStringView(text).mid(p);
        // "$$" has to be tested before "$": otherwise the two signs would read as an empty inline
        // formula, and "$$x$$" would end up as inline "$x$" with stray signs around it. A "$"
        // behind a backslash opens nothing.
        if (rest.startsWith(QLatin1String("\\["))) {
            closing = QStringLiteral("\\]"), openLength = 2, display = true;
        } else if (rest.startsWith(QLatin1String("\\("))) {
            closing = QStringLiteral("\\)"), openLength = 2;
        } else if (rest.startsWith(QLatin1String("$$"))) {
            closing = QStringLiteral("$$"), openLength = 2, display = true;
        } else if (rest.startsWith(QLatin1Char('$')) && (p == 0 || text[p - 1] != QLatin1Char('\\'))) {
            closing = QStringLiteral("$"), openLength = 1;
        }
        QString content;
        qsizetype after = -1;
        if (closing.isEmpty()) {
            const qsizetype end = bareCommandEnd(text, p);
            if (end >= 0) {
                // A bare command has no delimiters to cut, so its whole source is the content. It
                // counts as inline because `display` is still false.
                content = text.mid(p, end - p);
                after = end;
            }
        } else {
            const qsizetype close = text.indexOf(closing, p + openLength);
            if (close >= 0) {
                content = text.mid(p + openLength, close - p - openLength);
                after = close + closing.size();
            }
        }
        // An opener with no closer or with blank content is ordinary text. `a` stays where it is,
        // so "costs $5" keeps its sign in the next plain run.
        if (after < 0 || content.trimmed().isEmpty()) {
            ++p;
            continue;
        }
        plain(p);
        runs.append({content.trimmed(), true, display});
        ++found;
        p = a = after;
    }
    plain(text.size());
    if (runs.isEmpty())
        runs.append(CoachMathRun{});
    return runs;
}

// Rewrites the text so that the later split into lines cannot cut a formula. Line breaks inside
// formulas become spaces, display formulas get a line of their own, and the delimiters are
// unified. "a $$x$$ b" becomes the three lines "a ", "\[x\]" and " b".
QString prepareCoachMathLines(const QString& text) {
    QString result;
    for (const CoachMathRun& run : coachMathRuns(text)) {
        if (!run.math) {
            result += run.text;
            continue;
        }
        QString content = run.text;
        // "\r\n" goes first, so it turns into one space and leaves no "\r" behind.
        content.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (run.display)
            result += QStringLiteral("\n\\[") + content + QStringLiteral("\\]\n");
        else
            result += QStringLiteral("\\(") + content + QStringLiteral("\\)");
    }
    return result;
}

// Makes TeX and Markdown readable as ordinary characters. It serves plain runs, accessible names
// and the drawing of formulas without a layout. The replacements depend on their order:
// "\frac{a}{2} \leq x^2" becomes "(a)/(2) ≤ x²".
QString coachPlainText(const QString& input) {
    QString text = removeActionBlocks(input);
    static const QRegularExpression headings(QStringLiteral("^\\s*#{1,6}\\s*"),
                                             QRegularExpression::MultilineOption);
    text.remove(headings);
    text = removeFences(text);
    for (const char* delimiter : {"\\(", "\\)", "\\[", "\\]"})
        text.remove(QLatin1String(delimiter));
    // The lookahead after each name keeps "\le" from matching the start of "\left" or "\leq", so
    // the order of the table does not matter.
    static const QList<std::pair<QRegularExpression, QString>> symbols = [] {
        QList<std::pair<QRegularExpression, QString>> list;
        const std::pair<const char*, const char16_t*> table[] = {
            {"times", u"×"}, {"cdot", u"·"}, {"div", u"÷"}, {"pm", u"±"}, {"neq", u"≠"},
            {"leq", u"≤"},   {"geq", u"≥"},  {"le", u"≤"},  {"ge", u"≥"},
        };
        for (const auto& [name, sign] : table)
            list.append({QRegularExpression(QStringLiteral("\\\\") + QLatin1String(name) + QStringLiteral("(?![A-Za-z])")),
                         QString::fromUtf16(sign)});
        return list;
    }();
    for (const auto& [pattern, sign] : symbols)
        text.replace(pattern, sign);
    // This and the root patterns look for braces, so they must run before braces are turned into
    // parentheses. The groups may not contain braces themselves.
    static const QRegularExpression fraction(QStringLiteral("\\\\frac\\{([^{}]+)\\}\\{([^{}]+)\\}"));
    text.replace(fraction, QStringLiteral("(\\1)/(\\2)"));
    static const QRegularExpression root(QStringLiteral("\\\\sqrt\\{([^{}]+)\\}"));
    text.replace(root, QStringLiteral("√(\\1)"));
    // Catches a root without braces, such as "\sqrt2" or "\sqrt x", which become "√(2)" and
    // "√(x)".
    static const QRegularExpression rootWord(QStringLiteral("\\\\sqrt\\s*([0-9A-Za-z]+)"));
    text.replace(rootWord, QStringLiteral("√(\\1)"));
    static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    for (int digit = 0; digit < 10; ++digit)
        text.replace(QLatin1Char('^') + QString::number(digit), QString(superscripts[digit]));
    // Spacing commands become an ordinary space; "\!", which narrows a gap in TeX, is simply
    // removed.
    text.replace(QStringLiteral("\\,"), QStringLiteral(" "))
        .replace(QStringLiteral("\\;"), QStringLiteral(" "))
        .replace(QStringLiteral("\\ "), QStringLiteral(" "));
    text.remove(QStringLiteral("\\!"));
    text.replace(QLatin1Char('{'), QLatin1Char('(')).replace(QLatin1Char('}'), QLatin1Char(')'));
    // Runs last: commands not replaced above lose only their backslash, so "\sin x" reads "sin x".
    static const QRegularExpression command(QStringLiteral("\\\\([A-Za-z]+)"));
    text.replace(command, QStringLiteral("\\1"));
    return text;
}

// Gives the readable form when the formula consists of plain signs, and the TeX source otherwise.
// "x^2 -1" is copied as "x² −1", while a formula with a backslash or a brace fails the first
// pattern and stays TeX.
QString coachCopyableFormula(const QString& tex) {
    static const QRegularExpression simple(QStringLiteral("^[\\p{L}\\p{N}\\s()+\\-=,.<>|^*/]+$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Finds a caret that is not followed by exactly one digit, as in x^12 or x^n. coachPlainText
    // has superscripts for single digits only, so such a formula keeps its source.
    static const QRegularExpression longPower(QStringLiteral("\\^(?![0-9](?![0-9]))"));
    if (simple.match(tex).hasMatch() && !longPower.match(tex).hasMatch())
        return coachPlainText(tex).replace(QStringLiteral(" -"), QStringLiteral(" −"));
    return tex;
}

// Cuts the text at pairs of "**": "a **b** c" gives normal "a ", bold "b" and normal " c".
QList<CoachInlinePiece> coachBoldPieces(const QString& text) {
    QList<CoachInlinePiece> pieces;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("**"), at);
        if (open < 0) {
            pieces.append({CoachInlinePiece::Kind::normal, text.mid(at)});
            break;
        }
        if (open > at)
            pieces.append({CoachInlinePiece::Kind::normal, text.mid(at, open - at)});
        const qsizetype close = text.indexOf(QStringLiteral("**"), open + 2);
        if (close < 0) {
            // A marker without a partner is dropped and the rest stays normal text. When nothing
            // follows it, the piece is empty and is removed below.
            pieces.append({CoachInlinePiece::Kind::normal, text.mid(open).remove(QStringLiteral("**"))});
            break;
        }
        if (close > open + 2)
            pieces.append({CoachInlinePiece::Kind::bold, text.mid(open + 2, close - open - 2)});
        at = close + 2;
    }
    pieces.removeIf([](const CoachInlinePiece& piece) { return piece.text.isEmpty(); });
    // Text made only of markers, such as "****", would otherwise disappear; it is shown as it
    // stands.
    if (pieces.isEmpty() && !text.isEmpty())
        pieces.append({CoachInlinePiece::Kind::normal, text});
    return pieces;
}

QList<CoachInlinePiece> coachInlinePieces(const QString& text, bool selectable, bool* wholeFormula) {
    const QList<CoachMathRun> runs = coachMathRuns(text);
    int formulas = 0;
    // Blank text around a formula does not count, so a line of spaces and one formula still
    // qualifies as a whole formula.
    bool othersBlank = true;
    for (const CoachMathRun& run : runs) {
        if (run.math)
            ++formulas;
        else if (!run.text.trimmed().isEmpty())
            othersBlank = false;
    }
    // The pointer may be null; a caller that passes one gets a definite value on every path.
    if (wholeFormula)
        *wholeFormula = false;
    // A lone formula is returned as a single piece and flagged, which makes inlineView choose a
    // CoachEquation. Selectable lines skip this, because their formulas are turned into text.
    if (formulas == 1 && othersBlank && !selectable) {
        if (wholeFormula)
            *wholeFormula = true;
        for (const CoachMathRun& run : runs) {
            if (run.math)
                return {{CoachInlinePiece::Kind::formula, run.text}};
        }
    }
    QList<CoachInlinePiece> pieces;
    for (const CoachMathRun& run : runs) {
        // coachPlainText leaves "**" in place, so the bold markers are still there to be split
        // afterwards.
        if (!run.math)
            pieces += coachBoldPieces(coachPlainText(run.text));
        else if (selectable)
            pieces.append({CoachInlinePiece::Kind::normal, coachCopyableFormula(run.text)});
        else
            pieces.append({CoachInlinePiece::Kind::formula, run.text});
    }
    return pieces;
}

QList<CoachAnswerBlock> coachAnswerBlocks(const QString& input, bool selectable) {
    // The order matters: fences and action blocks must be gone before formulas are looked for, and
    // formulas must sit on one line before the split. coachInlinePieces later finds them again
    // line by line.
    QString text = removeFences(removeActionBlocks(input));
    text = prepareCoachMathLines(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Four or more signs do not match. Such a line stays an ordinary one, and coachPlainText takes
    // its signs away.
    static const QRegularExpression heading(QStringLiteral("^(#{1,3})\\s+(.+)$"));
    // The space after the sign is required, so "**bold**" and "-3" are not bullets.
    static const QRegularExpression bullet(QStringLiteral("^[-*•]\\s+(.+)$"));
    // Here too a space must follow, so "3.5 cm" is not an item. The written number is kept, and
    // "3)" is shown as "3.".
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)[.)]\\s+(.+)$"));
    QList<CoachAnswerBlock> blocks;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        CoachAnswerBlock block;
        QString content;
        if (line.isEmpty()) {
            // Several blank lines give one gap, and blank lines at the start give none. This also
            // absorbs the breaks that prepareCoachMathLines adds around display formulas.
            if (!blocks.isEmpty() && blocks.last().kind != CoachAnswerBlock::Kind::gap) {
                block.kind = CoachAnswerBlock::Kind::gap;
                blocks.append(block);
            }
            continue;
        }
        if (const QRegularExpressionMatch m = heading.match(line); m.hasMatch()) {
            block.kind = CoachAnswerBlock::Kind::heading;
            content = m.captured(2);
            block.spaceAbove = blocks.isEmpty() ? 0 : 3;
            block.spaceBelow = 3;
        } else if (const QRegularExpressionMatch m = bullet.match(line); m.hasMatch()) {
            block.kind = CoachAnswerBlock::Kind::bullet;
            block.marker = QStringLiteral("•");
            content = m.captured(1);
            block.spaceBelow = 3;
        } else if (const QRegularExpressionMatch m = numbered.match(line); m.hasMatch()) {
            block.kind = CoachAnswerBlock::Kind::numbered;
            block.marker = m.captured(1) + QLatin1Char('.');
            content = m.captured(2);
            block.spaceBelow = 3;
        } else {
            content = line;
            block.spaceBelow = 2;
        }
        block.pieces = coachInlinePieces(content, selectable, &block.wholeFormula);
        blocks.append(block);
    }
    // Gaps separate blocks, so one left at the end by trailing blank lines is taken off.
    while (!blocks.isEmpty() && blocks.last().kind == CoachAnswerBlock::Kind::gap)
        blocks.removeLast();
    return blocks;
}

// ---- CoachEquation ----

bool CoachEquation::bounded(const QString& tex) {
    // Checked before the typesetter sees the source: length, nesting depth and equal numbers of
    // opening and closing braces. "{{a}" opens two and closes one, so it is refused.
    if (tex.size() > MathExpressionLayout::kMaxTexSourceLength)
        return false;
    int depth = 0;
    int opened = 0;
    int closed = 0;
    for (const QChar c : tex) {
        if (c == QLatin1Char('{')) {
            ++opened;
            if (++depth > MathExpressionLayout::kMaxTexDepth)
                return false;
        } else if (c == QLatin1Char('}')) {
            ++closed;
            --depth;
        }
    }
    return opened == closed;
}

// Returns null when the source is refused by bounded() or the typesetter gives no layout; users of
// the result then draw the plain text. The colour becomes part of the layout, so a new colour
// needs a new layout.
std::unique_ptr<MathExpressionLayout> CoachEquation::layoutFor(const QString& tex, const QColor& color,
                                                               bool inlineForm) {
    if (!bounded(tex))
        return nullptr;
    QString source = tex;
    // The search text includes both braces, so "align" does not touch "aligned". The typesetter
    // therefore gets only the aligned and gathered forms.
    for (const char* name : {"align*", "align"}) {
        source.replace(QStringLiteral("\\begin{") + QLatin1String(name) + QLatin1Char('}'), QStringLiteral("\\begin{aligned}"));
        source.replace(QStringLiteral("\\end{") + QLatin1String(name) + QLatin1Char('}'), QStringLiteral("\\end{aligned}"));
    }
    for (const char* name : {"gather*", "gather"}) {
        source.replace(QStringLiteral("\\begin{") + QLatin1String(name) + QLatin1Char('}'), QStringLiteral("\\begin{gathered}"));
        source.replace(QStringLiteral("\\end{") + QLatin1String(name) + QLatin1Char('}'), QStringLiteral("\\end{gathered}"));
    }
    return MathExpressionLayout::typeset(source, color, inlineForm ? kInlineSize : kDisplaySize,
                                         inlineForm ? MathExpressionLayout::TexStyle::text
                                                    : MathExpressionLayout::TexStyle::display);
}

QString CoachEquation::accessibleNameFor(const QString& tex) { return QStringLiteral("数式 ") + coachPlainText(tex); }

namespace {

QColor textColor(const QWidget* widget) { return QColor::fromRgba(series::Theme::of(widget).colorScheme.onSurface); }

QFont bodyFont(double size, int weight = QFont::Normal) {
    QFont font;
    // Pixel sizes are whole numbers, so the size is rounded to the nearest one instead of cut.
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The width of the screen less 64, within 80 .. 1600.
double screenLimit() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the limit becomes 1280 - 64 = 1216.
    const double width = screen ? screen->availableGeometry().width() : 1280;
    return std::clamp(width - 64, 80.0, 1600.0);
}

}  // namespace

CoachEquation::CoachEquation(const QString& tex, bool inlineForm, std::optional<double> maxWidth, QWidget* parent)
    : QWidget(parent), tex_(tex), inline_(inlineForm), maxWidth_(maxWidth), longPress_(new QTimer(this)) {
    setAccessibleName(accessibleNameFor(tex));
    setObjectName(QStringLiteral("coach-equation"));
    // Started by a press and stopped by release or a drag. If neither comes in time, the timer
    // fires once and copies the source.
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, &CoachEquation::copySource);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CoachEquation::~CoachEquation() = default;

// Typesets on first use and again when the text colour has changed. layoutTried_ also remembers a
// failed attempt, so a formula without a layout is not parsed again for each measurement and
// paint.
void CoachEquation::ensureLayout() const {
    const QColor color = textColor(this);
    if (layoutTried_ && color == layoutColor_)
        return;
    layoutTried_ = true;
    layoutColor_ = color;
    layout_ = layoutFor(tex_, color, inline_);
}

bool CoachEquation::typeset() const {
    ensureLayout();
    return bool(layout_);
}

double CoachEquation::contentWidth() const {
    ensureLayout();
    if (layout_)
        return layout_->rootWidth();
    return QFontMetricsF(bodyFont(fontSize())).horizontalAdvance(coachPlainText(tex_));
}

QSize CoachEquation::sizeHint() const {
    ensureLayout();
    const double limit = maxWidth_.value_or(screenLimit());
    // A formula wider than the limit is offered only the limit; the hidden part is reached by
    // scrolling.
    const double width = std::min(contentWidth(), limit);
    double height;
    if (layout_) {
        height = layout_->rootAscent() + layout_->rootDescent();
    } else {
        height = QFontMetricsF(bodyFont(fontSize())).height() * 1.4;
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height + 2 * verticalSpace())));
}

// A minimum width of 0 lets a narrow panel squeeze the formula, while its height stays complete.
QSize CoachEquation::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void CoachEquation::paintEvent(QPaintEvent*) {
    ensureLayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    // The part that does not fit is the scroll range: 500 wide in a widget of 300 gives 0 to 200.
    // Dragging changes scroll_ without limits and a resize can shrink the range, so it is clamped
    // here before use.
    const double overflow = std::max(0.0, contentWidth() - width());
    scroll_ = std::clamp(scroll_, 0.0, overflow);
    painter.translate(-scroll_, verticalSpace());
    if (layout_) {
        // Moves the origin back by kMargin, because sizeHint counts the formula's own extent
        // without that margin.
        painter.translate(-MathExpressionLayout::kMargin, -MathExpressionLayout::kMargin);
        layout_->paint(painter);
    } else {
        painter.setFont(bodyFont(fontSize()));
        painter.setPen(textColor(this));
        painter.drawText(QRectF(0, 0, contentWidth() + 1, height() - 2 * verticalSpace()), Qt::AlignVCenter,
                         coachPlainText(tex_));
    }
}

// Copies the TeX source, not the readable form shown when there is no layout.
void CoachEquation::copySource() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(tex_);
    if (isVisible())
        QToolTip::showText(mapToGlobal(rect().center()), QStringLiteral("数式をコピーしました"), this);
}

void CoachEquation::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    longPress_->start();
    // An accepted press keeps the following move and release events coming to this widget.
    event->accept();
}

void CoachEquation::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Up to 8 pixels still count as holding, so a small tremor does not cancel the copy. A longer
    // move scrolls and becomes the new reference point: from x = 100 to 80 adds 20 to scroll_.
    if ((at - pressAt_).manhattanLength() > 8) {
        longPress_->stop();
        scroll_ += pressAt_.x() - at.x();
        pressAt_ = at;
        update();
    }
}

void CoachEquation::mouseReleaseEvent(QMouseEvent*) { longPress_->stop(); }

void CoachEquation::wheelEvent(QWheelEvent* event) {
    const double overflow = std::max(0.0, contentWidth() - width());
    // Pixel deltas are used where the device reports them. Otherwise the angle is divided by 4, so
    // a common wheel notch of 120 moves 30 pixels.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // Only horizontal movement, or vertical movement with Shift held, scrolls the formula.
    const int step = delta.x() ? delta.x() : (event->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
    // Ignoring the event passes it to the parent, so a plain vertical wheel over a formula can
    // still scroll what surrounds it.
    if (overflow <= 0 || step == 0) {
        event->ignore();
        return;
    }
    scroll_ = std::clamp(scroll_ - step, 0.0, overflow);
    update();
}

void CoachEquation::changeEvent(QEvent* event) {
    // A repaint is enough, because ensureLayout compares the colour and typesets again when it
    // differs.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

// ---- The lines ----

namespace {

// The object type connects a placeholder character to its handler, and the property holds that
// formula's index within FormulaObjects.
constexpr int kFormulaObject = QTextFormat::UserObject + 12;
constexpr int kFormulaIndex = QTextFormat::UserProperty + 1;

// The inline formulas of one text line, drawn inside its document.
class FormulaObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // `tex` is what a long press copies. `layout` is null until setColor has run and stays null if
    // typesetting fails; `fallback` is measured and drawn instead.
    struct Formula {
        QString tex;
        std::unique_ptr<MathExpressionLayout> layout;
        QString fallback;
    };

    FormulaObjects(QObject* parent, double maxWidth) : QObject(parent), maxWidth_(maxWidth) {}

    // Returns the index to store in the placeholder's format. Formulas must be added before the
    // first setColor, since a later call with the same colour returns early and would leave a new
    // one without a layout.
    int add(const QString& tex) {
        formulas_.push_back(Formula{tex, nullptr, coachPlainText(tex)});
        return int(formulas_.size()) - 1;
    }
    void setColor(const QColor& color) {
        if (color == color_ && built_)
            return;
        color_ = color;
        built_ = true;
        for (Formula& formula : formulas_)
            formula.layout = CoachEquation::layoutFor(formula.tex, color, true);
    }
    void setMaxWidth(double width) { maxWidth_ = width; }
    bool built() const { return built_; }
    const Formula* at(int index) const {
        return index >= 0 && index < int(formulas_.size()) ? &formulas_[size_t(index)] : nullptr;
    }
    int count() const { return int(formulas_.size()); }

    // Tells the document how much room a placeholder takes. It reads the typeset layout, so
    // setColor must have run before; the width is cut to maxWidth_ so that a formula cannot be
    // wider than its line.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const Formula* formula = at(format.intProperty(kFormulaIndex));
        if (!formula)
            return QSizeF();
        QSizeF size;
        if (formula->layout) {
            size = QSizeF(formula->layout->rootWidth(), formula->layout->rootAscent() + formula->layout->rootDescent());
        } else {
            const QFontMetricsF metrics(bodyFont(CoachEquation::kInlineSize));
            size = QSizeF(metrics.horizontalAdvance(formula->fallback), metrics.height());
        }
        size.setWidth(std::min(size.width(), maxWidth_));
        return size;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const Formula* formula = at(format.intProperty(kFormulaIndex));
        if (!formula)
            return;
        painter->save();
        // The rectangle may be narrower than the formula, and the clip keeps the surplus from
        // running over the text beside it.
        painter->setClipRect(rect);
        painter->translate(rect.topLeft());
        if (formula->layout) {
            painter->translate(-MathExpressionLayout::kMargin, -MathExpressionLayout::kMargin);
            formula->layout->paint(*painter);
        } else {
            painter->setFont(bodyFont(CoachEquation::kInlineSize));
            painter->setPen(color_);
            painter->drawText(QRectF(QPointF(0, 0), rect.size()), Qt::AlignVCenter, formula->fallback);
        }
        painter->restore();
    }

private:
    std::vector<Formula> formulas_;
    QColor color_;
    bool built_ = false;
    double maxWidth_;
};

// One line of inline content: rich text with inline formulas, wrapping to its width.
// Its document is laid out again only for a width it does not hold, and the heights of
// the last few widths asked for are kept: a list of many answers measures an unchanged
// line once per width instead of on every pass of its layouts.
class CoachTextLine : public QWidget {
public:
    CoachTextLine(const QList<CoachInlinePiece>& pieces, double size, int weight, double lineHeight, QWidget* parent)
        : QWidget(parent), longPress_(new QTimer(this)) {
        document_.setDocumentMargin(0);
        document_.setDefaultFont(bodyFont(size, weight));
        // The handler is a child of this widget, so it is deleted in the base destructor, after
        // the member document_ that refers to it.
        formulas_ = new FormulaObjects(this, screenLimit());
        document_.documentLayout()->registerHandler(kFormulaObject, formulas_);
        QTextCursor cursor(&document_);
        QTextBlockFormat block;
        // Qt expects a percentage here: a line height of 1.5 is passed as 150.
        block.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
        QString spoken;
        for (const CoachInlinePiece& piece : pieces) {
            QTextCharFormat format;
            if (piece.kind == CoachInlinePiece::Kind::formula) {
                format.setObjectType(kFormulaObject);
                format.setProperty(kFormulaIndex, formulas_->add(piece.text));
                format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                // One replacement character stands for the whole formula; the document asks the
                // handler for its size and its drawing.
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
                // The spoken name takes the formula's readable text, as the placeholder character
                // says nothing to a screen reader.
                spoken += CoachEquation::accessibleNameFor(piece.text);
            } else {
                format.setFontWeight(piece.kind == CoachInlinePiece::Kind::bold ? 800 : weight);
                cursor.insertText(piece.text, format);
                spoken += piece.text;
            }
        }
        setAccessibleName(spoken);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        longPress_->setSingleShot(true);
        longPress_->setInterval(CoachEquation::kLongPressMs);
        connect(longPress_, &QTimer::timeout, this, [this] {
            if (const FormulaObjects::Formula* formula = formulas_->at(pressedFormula_)) {
                if (QClipboard* clipboard = QGuiApplication::clipboard())
                    clipboard->setText(formula->tex);
                QToolTip::showText(mapToGlobal(pressAt_), QStringLiteral("数式をコピーしました"), this);
            }
        });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Falls back on the size hint. That in turn calls this method with a width of at least 1,
        // so the two cannot call each other without end.
        if (width <= 0)
            return sizeHint().height();
        for (const QSize& known : heights_)
            if (known.width() == width)
                return known.height();
        layOut(width);
        const int height = int(std::ceil(document_.size().height()));
        // The oldest entry makes room for the new one, which keeps the linear search above short.
        if (heights_.size() >= kKeptHeights)
            heights_.removeFirst();
        heights_.append(QSize(width, height));
        return height;
    }
    QSize sizeHint() const override {
        if (!ideal_) {
            // A pass without a width limit gives the ideal width, and heightForWidth then lays the
            // text out at that width.
            layOut(-1);
            const int width = int(std::ceil(document_.idealWidth()));
            ideal_ = QSize(width, heightForWidth(std::max(1, width)));
        }
        return *ideal_;
    }
    QSize minimumSizeHint() const override { return QSize(40, 0); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The formulas take the text colour; their sizes do not depend on it.
        formulas_->setColor(textColor(this));
        // Measuring may have left the document at another width, so it is brought back to the
        // widget's own before drawing. The hit test in mousePressEvent needs the same.
        layOut(width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, textColor(this));
        document_.documentLayout()->draw(&painter, context);
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressAt_ = event->position().toPoint();
        pressedFormula_ = -1;
        layOut(width());
        const int position = document_.documentLayout()->hitTest(event->position(), Qt::ExactHit);
        if (position >= 0) {
            QTextCursor cursor(&document_);
            // charFormat() describes the character before the cursor, so the cursor goes one
            // behind the character that was hit.
            cursor.setPosition(position + 1);
            const QTextCharFormat format = cursor.charFormat();
            if (format.objectType() == kFormulaObject) {
                pressedFormula_ = format.intProperty(kFormulaIndex);
                longPress_->start();
            }
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        longPress_->stop();
        QWidget::mouseReleaseEvent(event);
    }
    void changeEvent(QEvent* event) override {
        // A new screen changes the widest a formula of an unbounded line may be.
        if (event->type() == QEvent::ScreenChangeInternal) {
            forget();
            // Makes the surrounding layouts ask again; with the kept sizes gone, the line is
            // measured anew.
            updateGeometry();
        }
        QWidget::changeEvent(event);
    }

private:
    // A line is asked for its size hint's width, the list's width with and without the
    // scroll bar, and a few more while it first appears.
    static constexpr int kKeptHeights = 8;

    // The document laid out at the width (unbounded when not positive), unless it is so.
    void layOut(int width) const {
        // All widths that are not positive become -1, Qt's value for no limit, so they share one
        // laid-out state.
        const int wanted = width > 0 ? width : -1;
        if (laidOut_ && *laidOut_ == wanted)
            return;
        // The formulas' sizes come from their layouts, so these have to exist before the document
        // is measured.
        if (!formulas_->built())
            formulas_->setColor(textColor(this));
        // Must precede setTextWidth, since laying out calls intrinsicSize, which reads this limit.
        formulas_->setMaxWidth(wanted > 0 ? wanted : screenLimit());
        document_.setTextWidth(wanted);
        laidOut_ = wanted;
    }
    void forget() {
        heights_.clear();
        ideal_.reset();
        laidOut_.reset();
    }

    mutable QTextDocument document_;
    FormulaObjects* formulas_;
    // Empty until the first layout, -1 for a layout without limit, otherwise the width in pixels.
    mutable std::optional<int> laidOut_;
    mutable QList<QSize> heights_;  // (width, height), oldest first
    mutable std::optional<QSize> ideal_;
    QTimer* longPress_;
    QPoint pressAt_;
    int pressedFormula_ = -1;
};

QString escapedRich(const QList<CoachInlinePiece>& pieces) {
    QString html;
    for (const CoachInlinePiece& piece : pieces) {
        // Escaped before the span is added, so that "a < b" in an answer appears as text and is
        // not read as markup.
        const QString text = piece.text.toHtmlEscaped();
        html += piece.kind == CoachInlinePiece::Kind::bold ? QStringLiteral("<span style=\"font-weight:800\">") + text +
                                                                 QStringLiteral("</span>")
                                                           : text;
    }
    return html;
}

// A selectable line: the same pieces as text, formulas in their copyable form.
class SelectableLine : public QLabel {
public:
    SelectableLine(const QList<CoachInlinePiece>& pieces, double size, int weight, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::RichText);
        setText(escapedRich(pieces));
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(bodyFont(size, weight));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, textColor(this));
        // Setting a palette can cause another paint, so it is done only when the colour differs;
        // otherwise painting could keep triggering itself.
        if (p != palette())
            setPalette(p);
        QLabel::paintEvent(event);
    }
};

QWidget* inlineView(const CoachAnswerBlock& block, bool selectable, QWidget* parent) {
    const bool heading = block.kind == CoachAnswerBlock::Kind::heading;
    const double size = heading ? CoachAnswerText::kHeadingSize : CoachAnswerText::kBodySize;
    const int weight = heading ? 800 : QFont::Normal;
    // The flag is set only for content that is not selectable, so a selectable answer does not
    // reach this branch.
    if (block.wholeFormula && !block.pieces.isEmpty())
        return new CoachEquation(block.pieces.first().text, false, std::nullopt, parent);
    if (selectable)
        return new SelectableLine(block.pieces, size, weight, parent);
    return new CoachTextLine(block.pieces, size, weight,
                             heading ? CoachAnswerText::kHeadingLineHeight : CoachAnswerText::kBodyLineHeight, parent);
}

}  // namespace

CoachAnswerText::CoachAnswerText(const QString& text, bool selectable, QWidget* parent)
    : QWidget(parent), text_(text), blocks_(coachAnswerBlocks(text, selectable)) {
    setObjectName(QStringLiteral("coach-answer-text"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const CoachAnswerBlock& block : std::as_const(blocks_)) {
        if (block.kind == CoachAnswerBlock::Kind::gap) {
            column->addSpacing(kGap);
            continue;
        }
        if (block.spaceAbove > 0)
            column->addSpacing(int(block.spaceAbove));
        // `selectable` must be the value the blocks were made with, because it decided whether
        // their formulas became text or formula pieces.
        QWidget* content = inlineView(block, selectable, this);
        if (block.kind == CoachAnswerBlock::Kind::bullet || block.kind == CoachAnswerBlock::Kind::numbered) {
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(7);
            auto* marker = new QLabel(block.marker, this);
            marker->setFont(bodyFont(kBodySize, 700));
            marker->setContentsMargins(0, 1, 0, 0);
            marker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            marker->setObjectName(QStringLiteral("coach-answer-marker"));
            QPalette p = marker->palette();
            p.setColor(QPalette::WindowText, textColor(this));
            marker->setPalette(p);
            // Aligned to the top, so the marker stays beside the first line when the content
            // wraps.
            row->addWidget(marker, 0, Qt::AlignTop);
            row->addWidget(content, 1);
            column->addLayout(row);
        } else {
            column->addWidget(content);
        }
        if (block.spaceBelow > 0)
            column->addSpacing(int(block.spaceBelow));
    }
}

// Finds formulas that have a line to themselves; those within a text line are drawn by its
// document and have no widget.
QList<CoachEquation*> CoachAnswerText::equations() const { return findChildren<CoachEquation*>(); }

// The column adds up the heights of its lines at this width, so the result follows their wrapping.
int CoachAnswerText::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : 0; }

QSize CoachAnswerText::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }

QSize CoachAnswerText::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

}  // namespace notes

#include "CoachAnswerText.moc"
