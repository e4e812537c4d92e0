// The answer view: formula runs, the plain rewrite, the copyable form, the blocks of an
// answer and the formula views.

#include "coach/CoachAnswerText.h"
#include "design/math/MathExpressionLayout.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using notes::CoachAnswerBlock;
using notes::CoachAnswerText;
using notes::CoachEquation;
using notes::CoachInlinePiece;
using notes::CoachMathRun;
using Kind = CoachInlinePiece::Kind;
using namespace Qt::StringLiterals;

// The two flags of a run say whether it is a formula and whether it is a display one. Two dollars
// pair up even around prose, so "$5 and $6" gives the formula "5 and" and the plain "6", while an
// escaped dollar opens nothing. A bare \frac, \sqrt or environment counts as a formula without
// delimiters, but \sqrt with an index stays plain, as do empty delimiters. Empty text still gives
// one empty run.
TEST(CoachMathRuns, SplitsTextIntoPlainAndFormulaRuns) {
    const struct {
        const char16_t* text;
        QList<CoachMathRun> runs;
    } cases[] = {
        {u"$5 and $6", {{u"5 and"_s, true, false}, {u"6"_s, false, false}}},
        {u"a \\$5 b", {{u"a \\$5 b"_s, false, false}}},
        {u"\\frac {a}{b} x", {{u"\\frac {a}{b}"_s, true, false}, {u" x"_s, false, false}}},
        {u"\\sqrt[3]{x}", {{u"\\sqrt[3]{x}"_s, false, false}}},
        {u"\\[x\\] and \\(y\\)", {{u"x"_s, true, true}, {u" and "_s, false, false}, {u"y"_s, true, false}}},
        {u"$$ a $$", {{u"a"_s, true, true}}},
        {u"\\( \\) x", {{u"\\( \\) x"_s, false, false}}},
        {u"\\begin{cases}a\\\\b\\end{cases}!",
         {{u"\\begin{cases}a\\\\b\\end{cases}"_s, true, true}, {u"!"_s, false, false}}},
        {u"|x| = \\begin{cases}a\\end{cases}", {{u"|x| = "_s, false, false}, {u"\\begin{cases}a\\end{cases}"_s, true, true}}},
        {u"a \\sqrt{2}", {{u"a "_s, false, false}, {u"\\sqrt{2}"_s, true, false}}},
        {u"", {{QString(), false, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notes::coachMathRuns(QString::fromUtf16(c.text)), c.runs) << QString::fromUtf16(c.text).toStdString();
}

TEST(CoachMathRuns, StopsAfterSixtyFourFormulas) {
    QString text;
    // Each round adds one inline formula, numbered so that the last can be recognised.
    for (int i = 0; i < 70; ++i)
        text += QStringLiteral("$%1$ ").arg(i);
    const QList<CoachMathRun> runs = notes::coachMathRuns(text);
    // Formulas 0 to 63 are split off; the rest stays in the final plain run with its dollars, so
    // no text is lost at the limit.
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const CoachMathRun& run) { return run.math; }), 64);
    EXPECT_FALSE(runs.last().math);
    EXPECT_TRUE(runs.last().text.contains(QStringLiteral("$69$")));
}

// Commands must match as whole words: \le becomes ≤, but \left( must give "left(" and not "≤ft(".
// Unknown commands lose only their backslash, so \alpha reads "alpha". Heading marks, formula
// delimiters and the whole action block disappear.
TEST(CoachPlainText, RewritesTexAndMarks) {
    const struct {
        const char16_t* tex;
        const char16_t* plain;
    } cases[] = {
        {u"\\sqrt[3]{x}", u"sqrt[3](x)"},
        {u"\\left(", u"left("},
        {u"\\le", u"≤"},
        {u"a \\leq b \\times c", u"a ≤ b × c"},
        {u"\\frac{a}{b} + \\sqrt{2} + \\sqrt 3", u"(a)/(b) + √(2) + √(3)"},
        {u"x^2\\,y\\!z", u"x² yz"},
        {u"## 見出し\n\\(\\alpha\\)", u"見出し\nalpha"},
        {u"a[[CORVELLE_ACTIONS]]\n[]\n[[/CORVELLE_ACTIONS]]b", u"ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notes::coachPlainText(QString::fromUtf16(c.tex)), QString::fromUtf16(c.plain));
}

// Only formulas that need no TeX are rewritten; one with a command or braces is copied as its
// source. "x^10" is left alone too, since raising just the first digit would read x¹0. The hyphen
// in "a - b" becomes a real minus sign.
TEST(CoachCopyableFormula, RewritesOnlySimpleFormulas) {
    const struct {
        const char16_t* tex;
        const char16_t* shown;
    } cases[] = {
        {u"x^2 + 1", u"x² + 1"},
        {u"a - b", u"a − b"},
        {u"x^{10}", u"x^{10}"},
        {u"\\frac{1}{2}", u"\\frac{1}{2}"},
        {u"x^10", u"x^10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notes::coachCopyableFormula(QString::fromUtf16(c.tex)), QString::fromUtf16(c.shown));
}

TEST(CoachAnswerBlocks, ReadsLinesAndGaps) {
    using BKind = CoachAnswerBlock::Kind;
    // An answer that is only an action block draws nothing.
    EXPECT_TRUE(notes::coachAnswerBlocks(QStringLiteral("[[CORVELLE_ACTIONS]][{\"type\":\"timer\"}][[/CORVELLE_ACTIONS]]"),
                                         false).isEmpty());

    // Blank lines at the start and end draw nothing and a run of them in between makes one gap.
    // Four hashes are too many for a heading, so "word" becomes body text without its marks.
    const QList<CoachAnswerBlock> blocks = notes::coachAnswerBlocks(
        QStringLiteral("\n\n# 題\n\n\n- 点\n2) step\n#### word\n```markdown\n**a** and **b**\n```\n\n"), false);
    QList<BKind> kinds;
    for (const CoachAnswerBlock& block : blocks)
        kinds << block.kind;
    // The fence's line is left blank, which gives a gap.
    EXPECT_EQ(kinds, (QList<BKind>{BKind::heading, BKind::gap, BKind::bullet, BKind::numbered, BKind::body, BKind::gap,
                                   BKind::body}));
    // The first block has nothing above it to keep a distance from.
    EXPECT_EQ(blocks[0].spaceAbove, 0);
    EXPECT_EQ(blocks[2].marker, QStringLiteral("•"));
    // "2)" keeps its number but is shown with a period.
    EXPECT_EQ(blocks[3].marker, QStringLiteral("2."));
    EXPECT_EQ(blocks[3].pieces, (QList<CoachInlinePiece>{{Kind::normal, QStringLiteral("step")}}));
    EXPECT_EQ(blocks[4].pieces, (QList<CoachInlinePiece>{{Kind::normal, QStringLiteral("word")}}));
    EXPECT_EQ(blocks[6].pieces, (QList<CoachInlinePiece>{{Kind::bold, QStringLiteral("a")},
                                                          {Kind::normal, QStringLiteral(" and ")},
                                                          {Kind::bold, QStringLiteral("b")}}));
    // An opening mark without its partner makes nothing bold, and the mark itself is dropped.
    EXPECT_EQ(notes::coachBoldPieces(QStringLiteral("**a")), (QList<CoachInlinePiece>{{Kind::normal, QStringLiteral("a")}}));
}

TEST(CoachAnswerBlocks, PlacesDisplayFormulasOnLinesOfTheirOwn) {
    using BKind = CoachAnswerBlock::Kind;
    // A lone formula fills its line; one inside a sentence stays inline.
    const QList<CoachAnswerBlock> lone = notes::coachAnswerBlocks(QStringLiteral("\\(x^2\\)"), false);
    ASSERT_EQ(lone.size(), 1);
    EXPECT_TRUE(lone[0].wholeFormula);
    const QList<CoachAnswerBlock> sentence = notes::coachAnswerBlocks(QStringLiteral("Then \\(x^2\\) holds"), false);
    ASSERT_EQ(sentence.size(), 1);
    EXPECT_FALSE(sentence[0].wholeFormula);
    // Piece 0 is the text before the formula, so the formula is piece 1, without its delimiters.
    EXPECT_EQ(sentence[0].pieces[1], (CoachInlinePiece{Kind::formula, QStringLiteral("x^2")}));
    // A display formula inside running text moves to its own line; written with line
    // breaks it is joined first.
    const QList<CoachAnswerBlock> display =
        notes::coachAnswerBlocks(QStringLiteral("So \\[a\n+b\\] end"), false);
    QList<BKind> kinds;
    for (const CoachAnswerBlock& block : display)
        kinds << block.kind;
    // The text before the formula, the formula and the text after it each become a body block.
    EXPECT_EQ(kinds, (QList<BKind>{BKind::body, BKind::body, BKind::body}));
    EXPECT_TRUE(display[1].wholeFormula);
    // The line break inside the formula turns into a space.
    EXPECT_EQ(display[1].pieces[0].text, QStringLiteral("a +b"));
    // Selectable: formulas as text.
    const QList<CoachAnswerBlock> selectable = notes::coachAnswerBlocks(QStringLiteral("\\(x^2 + 1\\)"), true);
    // In selectable form no formula view is made: the formula becomes ordinary text in its
    // copyable form, so it can be selected with the rest.
    EXPECT_FALSE(selectable[0].wholeFormula);
    EXPECT_EQ(selectable[0].pieces, (QList<CoachInlinePiece>{{Kind::normal, QStringLiteral("x² + 1")}}));
}

TEST(CoachEquationView, TypesetsBoundedSourcesAndFallsBackOtherwise) {
    // Two sources over the limits, one by nesting 25 braces deep and one by its length of 4001
    // characters.
    const QString deep = QString(25, QLatin1Char('{')) + QStringLiteral("x") + QString(25, QLatin1Char('}'));
    const QString long4001 = QString(4001, QLatin1Char('x'));
    // bounded looks at size and depth, typeset at the outcome. An unknown command or unbalanced
    // braces are within bounds and still fail to typeset, while a source out of bounds must not be
    // typeset at all.
    const struct {
        QString tex;
        bool bounded;
        bool typeset;
    } cases[] = {
        {QStringLiteral("x^2"), true, true},
        {QStringLiteral("\\frac{a}{b}"), true, true},
        {QStringLiteral("\\begin{align*}a&=b\\\\c&=d\\end{align*}"), true, true},
        {deep, false, false},
        {long4001, false, false},
        {QStringLiteral("\\foo"), true, false},
        {QStringLiteral("}{"), true, false},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters go into the failure message, because one source is
        // thousands long.
        EXPECT_EQ(CoachEquation::bounded(c.tex), c.bounded) << c.tex.left(40).toStdString();
        EXPECT_EQ(CoachEquation(c.tex, false).typeset(), c.typeset) << c.tex.left(40).toStdString();
    }
    // Sizes and spaces of the two forms; the accessible name.
    const CoachEquation display(QStringLiteral("x^2"), false);
    const CoachEquation inlineForm(QStringLiteral("x^2"), true);
    EXPECT_EQ(display.fontSize(), 19);
    EXPECT_EQ(display.verticalSpace(), 10);
    EXPECT_EQ(inlineForm.fontSize(), 16);
    EXPECT_EQ(inlineForm.verticalSpace(), 0);
    // 20 is twice the display form's space of 10, so the larger font has to add to the difference
    // as well.
    EXPECT_GT(display.sizeHint().height(), inlineForm.sizeHint().height() + 20);
    EXPECT_EQ(display.accessibleName(), QStringLiteral("数式 x²"));
}

TEST(CoachEquationView, LongPressCopiesTheSource) {
    CoachEquation equation(QStringLiteral("\\frac{1}{2}"), false);
    // The view needs its full size for the press at (5, 5) to land inside it.
    equation.resize(equation.sizeHint());
    equation.show();
    // A known different text first, so that an earlier clipboard content cannot satisfy the wait.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mousePress(&equation, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(testing_support::waitUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("\\frac{1}{2}"); }, 10000));
    // Released only after the wait: the copy has to happen while the button is still down.
    QTest::mouseRelease(&equation, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(CoachAnswerTextView, BuildsOneViewPerFormulaLine) {
    // Four lines: a heading, a lone formula, a formula inside a sentence and an unfinished
    // command. Only the lone formula gets a view of its own, in display form.
    CoachAnswerText answer(QStringLiteral("# 解き方\n\\(x^2\\)\nThen \\(x^2\\) holds\n\\foo{"), false);
    const QList<CoachEquation*> equations = answer.equations();
    ASSERT_EQ(equations.size(), 1);
    EXPECT_FALSE(equations[0]->inlineForm());
    EXPECT_GT(answer.heightForWidth(300), 60);
}

// Asked in turn at widths it has held before, an answer measures as a view made for that
// width alone does.
TEST(CoachAnswerTextView, KeepsItsHeightsPerWidthWithoutMixingThemUp) {
    const QString text = QStringLiteral("長い説明の行が続きます。\\(x^2+1\\) は二次式で、**太字** の部分もあります。\n"
                                        "- 手順一では式を展開します。\n- 手順二では平方完成をします。");
    CoachAnswerText asked(text, false);
    // 300 and 120 come back after other widths, so a height stored under the wrong width would
    // differ from the new view's.
    for (const int width : {300, 120, 300, 80, 520, 120, 300}) {
        CoachAnswerText fresh(text, false);
        EXPECT_EQ(asked.heightForWidth(width), fresh.heightForWidth(width)) << width;
    }
    CoachAnswerText fresh(text, false);
    // Asking for heights must not change the preferred size either.
    EXPECT_EQ(asked.sizeHint(), fresh.sizeHint());
    // Makes sure the text really wraps differently at these widths; with equal heights the
    // comparisons above would prove nothing.
    EXPECT_GT(asked.heightForWidth(80), asked.heightForWidth(520));
}
