#pragma once

// The view of a coach answer: markdown-like lines (headings, bullets, numbered items,
// bold) with TeX formulas, shown by the application's formula typesetter, and the plain
// rewrite of TeX used wherever a formula cannot be typeset, for copying and for
// accessibility.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;

namespace notes {

class MathExpressionLayout;

// One run of a text: plain, or a formula without its delimiters.
struct CoachMathRun {
    QString text;
    bool math = false;
    bool display = false;
    bool operator==(const CoachMathRun&) const = default;
};

// At most this many formulas are taken from one text; the rest stays plain.
inline constexpr int kCoachMaxFormulas = 64;

QList<CoachMathRun> coachMathRuns(const QString& text);
// Every formula in a canonical delimiter, display formulas on lines of their own.
QString prepareCoachMathLines(const QString& text);
// The plain-text rewrite of TeX and markdown marks.
QString coachPlainText(const QString& text);
// What a selectable view shows for a formula: the plain rewrite of a simple formula
// ("x^2 + 1" as "x² + 1", with the minus sign), else the TeX source unchanged.
QString coachCopyableFormula(const QString& tex);

// One piece of a line's inline content.
struct CoachInlinePiece {
    enum class Kind { normal, bold, formula };
    Kind kind = Kind::normal;
    QString text;  // a formula's TeX source
    bool operator==(const CoachInlinePiece&) const = default;
};

// One block of an answer, top to bottom.
struct CoachAnswerBlock {
    enum class Kind { gap, heading, bullet, numbered, body };
    Kind kind = Kind::body;
    QString marker;  // "•" or the number followed by "."
    QList<CoachInlinePiece> pieces;
    // The line is one formula filling it (the non-inline form).
    bool wholeFormula = false;
    double spaceAbove = 0;
    double spaceBelow = 0;
};

// The blocks of an answer (action blocks and fences removed).
QList<CoachAnswerBlock> coachAnswerBlocks(const QString& text, bool selectable);
// A line's inline content: bold and normal pieces and formulas; a selectable view writes
// formulas as their copyable form inside the text pieces.
QList<CoachInlinePiece> coachInlinePieces(const QString& text, bool selectable, bool* wholeFormula = nullptr);
// The bold and normal pieces of a plain text ("**" pairs).
QList<CoachInlinePiece> coachBoldPieces(const QString& text);

// One formula.
class CoachEquation : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInlineSize = 16;
    static constexpr double kDisplaySize = 19;
    static constexpr double kDisplaySpace = 10;
    static constexpr int kLongPressMs = 500;

    // Whether a source may be typeset: at most 4000 characters, braces nested at most 24
    // deep, as many "}" as "{".
    static bool bounded(const QString& tex);
    // The typeset formula in the given colour at the form's size, or none when the source
    // is not bounded or the typesetter rejects it ("align" and "gather" are set as
    // "aligned" and "gathered").
    static std::unique_ptr<MathExpressionLayout> layoutFor(const QString& tex, const QColor& color, bool inlineForm);
    // "数式 " followed by the plain rewrite.
    static QString accessibleNameFor(const QString& tex);

    CoachEquation(const QString& tex, bool inlineForm, std::optional<double> maxWidth = std::nullopt,
                  QWidget* parent = nullptr);
    ~CoachEquation() override;

    QString tex() const { return tex_; }
    bool inlineForm() const { return inline_; }
    double fontSize() const { return inline_ ? kInlineSize : kDisplaySize; }
    // Whether the formula is typeset (else its plain rewrite is shown).
    bool typeset() const;
    // The space above and below the formula.
    double verticalSpace() const { return inline_ ? 0 : kDisplaySpace; }
    // Copies the source to the clipboard, as a long press does.
    void copySource();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ensureLayout() const;
    double contentWidth() const;

    QString tex_;
    bool inline_;
    std::optional<double> maxWidth_;
    mutable std::unique_ptr<MathExpressionLayout> layout_;
    mutable QColor layoutColor_;
    mutable bool layoutTried_ = false;
    double scroll_ = 0;
    QPoint pressAt_;
    QTimer* longPress_;
};

// The answer view.
class CoachAnswerText : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBodySize = 14;
    static constexpr double kHeadingSize = 14.5;
    static constexpr double kBodyLineHeight = 1.55;
    static constexpr double kHeadingLineHeight = 1.45;
    static constexpr int kGap = 8;

    explicit CoachAnswerText(const QString& text, bool selectable = false, QWidget* parent = nullptr);

    QString text() const { return text_; }
    const QList<CoachAnswerBlock>& blocks() const { return blocks_; }
    // The formula views, top to bottom (inline formulas of text lines are not views).
    QList<CoachEquation*> equations() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString text_;
    QList<CoachAnswerBlock> blocks_;
};

}  // namespace notes
