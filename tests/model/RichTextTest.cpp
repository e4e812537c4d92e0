/*
 * Tests the rich text side of NoteText: cutting text into styled runs, insets, quarter turns,
 * carrying styles through edits, applying decorations and scaling text to its box. Styles are kept
 * per UTF-16 index in item.styles, apart from the item-wide values, and span() merges both into a
 * StyledText. Scaling takes its sizes from a TextMeasurer, so a simple measurer with predictable
 * arithmetic replaces real fonts here.
 */
#include "model/NoteText.h"

#include "ModelTestSupport.h"

#include <numbers>

using namespace notes;
using namespace model_test;

namespace {

JsonMap style(const char* json) {
    return JsonMap(object(json));
}

std::vector<std::string> runTexts(const StyledText& styled) {
    std::vector<std::string> texts;
    for (const StyledRun& run : styled.runs)
        texts.push_back(run.text.toStdString());
    return texts;
}

// Every character is half its font size wide; lines break at the maximum width, each
// 1.5 times the largest size on it high (one line per run at most: enough for tests).
class HalfWidthMeasurer : public TextMeasurer {
public:
    // A run without a size of its own falls back to the text's size. Line width carries over from
    // run to run, so a style change alone does not break a line.
    TextExtent measure(const StyledText& text, double maxWidth) const override {
        double lineWidth = 0;
        double lineHeight = 0;
        TextExtent extent;
        for (const StyledRun& run : text.runs) {
            const double size = run.fontSize.value_or(text.fontSize);
            for (qsizetype i = 0; i < run.text.size(); ++i) {
                const double w = size / 2;
                // The check for a non-empty line lets a character wider than maxWidth stand alone
                // instead of producing an empty line first. widestLine then exceeds maxWidth,
                // which callers can detect.
                if (lineWidth > 0 && lineWidth + w > maxWidth) {
                    extent.height += lineHeight;
                    lineWidth = 0;
                    lineHeight = 0;
                }
                lineWidth += w;
                lineHeight = std::max(lineHeight, size * text.lineHeight);
                extent.widestLine = std::max(extent.widestLine, lineWidth);
            }
        }
        // Adds the last line, which no break has closed; for empty text it adds 0.
        extent.height += lineHeight;
        return extent;
    }
};

}  // namespace

TEST(RichTextSpan, SplitsRunsByTheStyleJson) {
    NoteText item("ab", 0xFF112233, 0, 0, {.fontSize = 20, .fontFamily = "Mono", .bold = true});
    item.styles.insert(0, style(R"({"bold":true})"));
    // The argument is a scale: font size 20 becomes 40.
    StyledText styled = item.span(2);
    EXPECT_EQ(runTexts(styled), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(styled.fontSize, 40);
    EXPECT_EQ(styled.color, 0xFF112233u);
    EXPECT_TRUE(styled.bold);
    EXPECT_EQ(styled.lineHeight, 1.5);
    EXPECT_EQ(styled.fontFamily, "Mono");
    // A run's bold is optional. It is set where the character's style names it and left without a
    // value otherwise, so the item's own bold, true here, stays distinguishable.
    EXPECT_EQ(styled.runs[0].bold, true);
    EXPECT_FALSE(styled.runs[1].bold.has_value());

    // Same look, different key order: separate runs.
    NoteText mixed("xyz", 1, 0, 0);
    mixed.styles.insert(0, style(R"({"bold":true,"size":20})"));
    mixed.styles.insert(1, style(R"({"size":20,"bold":true})"));
    mixed.styles.insert(2, style(R"({"size":20,"bold":true})"));
    EXPECT_EQ(runTexts(mixed.span()), (std::vector<std::string>{"x", "yz"}));

    // An empty map and no map at all are the same style.
    NoteText empty("pq", 1, 0, 0);
    // If an empty map counted as a style of its own, "pq" would be split in two.
    empty.styles.insert(1, JsonMap());
    EXPECT_EQ(runTexts(empty.span()), (std::vector<std::string>{"pq"}));
    EXPECT_TRUE(NoteText("", 1, 0, 0).span().runs.isEmpty());
}

// The pair takes up indexes 1 and 2, so the style at 2 would cut it in half. The pair stays whole
// in the run of "a", and the bold run begins at 3. The literal is written in two pieces because
// "b" is a hex digit and would otherwise be read as part of the \x80 escape.
TEST(RichTextSpan, RunsNeverEndInsideASurrogatePair) {
    // "a" + U+1F600 (two code units) + "b"; a style starts at the low surrogate.
    NoteText item(QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 1, 0, 0);
    item.styles.insert(2, style(R"({"bold":true})"));
    item.styles.insert(3, style(R"({"bold":true})"));
    EXPECT_EQ(runTexts(item.span()), (std::vector<std::string>{"a\xF0\x9F\x98\x80", "b"}));
}

TEST(RichTextSpan, RunStyleComesFromTheMap) {
    NoteText item("abcd", 1, 0, 0);
    // 4294901760 is 0xFFFF0000, and size 10 is scaled by 3 to 30.
    item.styles.insert(0, style(R"({"color":4294901760,"size":10,"underline":true})"));
    item.styles.insert(1, style(R"({"bold":false})"));
    item.styles.insert(2, style(R"({"bold":"yes","underline":1})"));
    const StyledText styled = item.span(3);
    ASSERT_EQ(styled.runs.size(), 4);
    EXPECT_EQ(styled.runs[0].color, 0xFFFF0000u);
    EXPECT_EQ(styled.runs[0].fontSize, 30);
    EXPECT_TRUE(styled.runs[0].underline);
    // An explicit false is kept as false, unlike the fourth character, which has no style and so
    // no value.
    EXPECT_EQ(styled.runs[1].bold, false);
    EXPECT_EQ(styled.runs[2].bold, false);  // present and not true: normal weight
    EXPECT_FALSE(styled.runs[2].underline);
    EXPECT_FALSE(styled.runs[3].bold.has_value());
}

TEST(RichTextInsets, FollowTheLargestSize) {
    struct Case {
        double height;
        double fontSize;
        const char* styleJson;
        double top;
        double bottom;
    };
    // A size raises the largest size only when it is a number: 30 removes the bottom inset at
    // height 40, while the string "30" is ignored and 20 remains the largest.
    for (const Case& c : {Case{150, 26, nullptr, 26, 8}, Case{40, 20, nullptr, 0, 8},
                          Case{40, 20, R"({"size":30})", 0, 0}, Case{60, 20, R"({"size":"30"})", 20, 8}}) {
        SCOPED_TRACE(c.height);
        NoteText item("text", 1, 0, 0, {.height = c.height, .fontSize = c.fontSize});
        if (c.styleJson)
            item.styles.insert(99, style(c.styleJson));  // past the end of the text still counts
        const QMarginsF insets = item.textContentInsets();
        EXPECT_EQ(insets.left(), 8);
        EXPECT_EQ(insets.right(), 8);
        EXPECT_EQ(insets.top(), c.top);
        EXPECT_EQ(insets.bottom(), c.bottom);
    }
}

TEST(RichTextTurns, EffectiveQuarterTurns) {
    struct Case {
        bool sticky;
        const char* text;
        double angle;
        qint64 turns;
        int expected;
    };
    const double q = std::numbers::pi / 2;
    // A sticky without visible text turns against its angle, rounded to quarters: q gives -1,
    // which is 3 modulo 4, and q / 2 rounds up to the same. Stored turns are ignored then, as the
    // U+3000 case shows. With text the stored turns count, modulo 4: -1 gives 3 and 6 gives 2.
    // Items that are not sticky give 0.
    for (const Case& c : {Case{true, "", q, 0, 3}, Case{true, "", -q, 0, 1}, Case{true, " ", q / 2, 0, 3},
                          Case{true, "", 2 * q, 0, 2}, Case{true, "\u3000", 0, 2, 0},
                          Case{true, "x", q, -1, 3}, Case{true, "x", 0, 6, 2}, Case{false, "", q, 1, 0}}) {
        SCOPED_TRACE(c.angle);
        NoteText item(QString::fromUtf8(c.text), 1, 0, 0,
                      {.angle = c.angle, .textQuarterTurns = c.turns, .sticky = c.sticky});
        EXPECT_EQ(item.effectiveTextQuarterTurns(), c.expected);
    }
}

TEST(RichTextReplace, MovesAndCopiesStyles) {
    auto sizes = [](const NoteText& item) {
        std::vector<std::pair<qint64, qint64>> out;
        for (const StyleMap::Entry& e : item.styles)
            out.push_back({e.index, e.style.integerValue(u"size").value_or(-1)});
        return out;
    };
    // Each character's size is its original index, so after an edit the size tells which character
    // a style came from.
    auto make = [](const char* text) {
        auto item = std::make_unique<NoteText>(text, 1, 0, 0);
        for (qsizetype i = 0; i < item->text.size(); ++i)
            item->styles[i].set(u"size", qint64(i));
        return item;
    };
    using V = std::vector<std::pair<qint64, qint64>>;

    auto hello = make("hello");
    hello->replaceText("help");
    EXPECT_EQ(hello->text, "help");
    // "hel" is the common prefix. The new "p" copies the style of the character before it, index
    // 2, and the styles of the removed "lo" are gone.
    EXPECT_EQ(sizes(*hello), (V{{0, 0}, {1, 1}, {2, 2}, {3, 2}}));

    auto abc = make("abc");
    abc->replaceText("abXc");
    // "c" moves from 2 to 3 with its style, and "X" copies index 1. The moved entry comes before
    // the new one, so the order of the map's entries is checked too.
    EXPECT_EQ(sizes(*abc), (V{{0, 0}, {1, 1}, {3, 2}, {2, 1}}));

    auto front = make("ab");
    front->replaceText("Xab");
    // Nothing precedes "X", so it takes the style of the old first character.
    EXPECT_EQ(sizes(*front), (V{{1, 0}, {2, 1}, {0, 0}}));

    auto plain = std::make_unique<NoteText>("ab", 1, 0, 0);
    plain->replaceText("aXb");
    EXPECT_TRUE(plain->styles.isEmpty());

    // Repeated letters: the suffix never overlaps the prefix.
    auto repeated = make("aa");
    repeated->replaceText("aaa");
    // The prefix already uses up both old letters, leaving no suffix. The added letter is
    // therefore index 2 and copies index 1.
    EXPECT_EQ(sizes(*repeated), (V{{0, 0}, {1, 1}, {2, 1}}));

    // The copies are independent maps.
    abc->styles[2].set(u"size", qint64(40));
    // Index 2 was copied from index 1, so a shared map would show 40 here.
    EXPECT_EQ(abc->styles.find(1)->integerValue(u"size"), 1);
}

TEST(RichTextReplace, FirstTextOnAnEmptyRotatedStickyKeepsItsTurn) {
    NoteText note("", 1, 0, 0, {.angle = std::numbers::pi / 2, .sticky = true});
    EXPECT_EQ(note.effectiveTextQuarterTurns(), 3);
    note.replaceText("A");
    // While the note is empty its turn follows from the angle; once it has text, the stored value
    // counts. replaceText has to store 3 at that moment or the text would jump to 0 turns.
    EXPECT_EQ(note.textQuarterTurns, 3);
    EXPECT_EQ(note.effectiveTextQuarterTurns(), 3);
    // With text present, a later change of angle no longer affects the turn.
    note.angle = 0;
    EXPECT_EQ(note.effectiveTextQuarterTurns(), 3);
}

TEST(RichTextDecorate, AppliesToSelectionOrWholeItem) {
    NoteText whole("abcdef", 1, 0, 0);
    // Without a selection both the item-wide value and the style of each character are set.
    whole.decorate("bold", true);
    EXPECT_TRUE(whole.bold);
    EXPECT_EQ(whole.styles.size(), 6);
    EXPECT_EQ(whole.styles.find(5)->boolValue(u"bold"), true);

    NoteText part("abcdef", 1, 0, 0);
    // The end is exclusive: {2, 5} covers 2, 3 and 4. The item-wide value stays untouched.
    part.selection = {2, 5};
    part.decorate("bold", true);
    EXPECT_FALSE(part.bold);
    std::vector<qint64> indexes;
    for (const StyleMap::Entry& e : part.styles)
        indexes.push_back(e.index);
    EXPECT_EQ(indexes, (std::vector<qint64>{2, 3, 4}));

    NoteText sized("ab", 1, 0, 0);
    // Start equals end, so decorate treats the whole item as selected.
    sized.selection = {1, 1};  // empty selection
    sized.decorate("size", 40.0);
    sized.decorate("color", qint64(0xFF00FF00));
    sized.decorate("underline", true);
    EXPECT_EQ(sized.fontSize, 40);
    EXPECT_EQ(sized.color, 0xFF00FF00u);
    EXPECT_EQ(text(sized.toJson().at("styles")),
              R"({"0":{"size":40.0,"color":4278255360,"underline":true},"1":{"size":40.0,"color":4278255360,"underline":true}})");

    NoteText beyond("abc", 1, 0, 0);
    beyond.selection = {1, 99};
    beyond.decorate("underline", true);
    // The end is cut to the text length 3, leaving indexes 1 and 2.
    EXPECT_EQ(beyond.styles.size(), 2);
}

TEST(RichTextScale, FitsTheBoxAndLeavesOtherKindsAlone) {
    const HalfWidthMeasurer measurer;
    // Mirrors the room available to the text: the box less its insets and 2 more, but at least 1.
    // The insets depend on the font size, so they are taken anew for each item.
    auto fits = [&](const NoteText& item) {
        const QMarginsF insets = item.textContentInsets();
        const double w = std::max(item.width - insets.left() - insets.right() - 2, 1.0);
        const double h = std::max(item.height - insets.top() - insets.bottom() - 2, 1.0);
        const TextExtent extent = measurer.measure(item.span(), w);
        return extent.height <= h && extent.widestLine <= w;
    };
    // The width leaves 118 - 16 - 2 = 100 for the text.
    NoteText box("abcdefghij", 1, 0, 0, {.width = 118, .height = 200, .fontSize = 26});
    box.styles[0].set(u"size", qint64(52));
    box.scaleTextForBox(measurer);
    EXPECT_TRUE(fits(box));
    // The first character started at 52 against 26, and scaling must keep that ratio of 2.
    EXPECT_NEAR(*box.styles.find(0)->numberValue(u"size"), 2 * box.fontSize, 1e-9);
    // A little larger no longer fits: the search found the largest size within its steps.
    NoteText larger("abcdefghij", 1, 0, 0, {.width = 118, .height = 200, .fontSize = box.fontSize + 0.01});
    larger.styles[0].set(u"size", 2 * (box.fontSize + 0.01));
    EXPECT_FALSE(fits(larger));

    // Sticky notes, empty items, shapes and photos must keep their size of 26 even where the text
    // would not fit.
    NoteText sticky("abc", 1, 0, 0, {.fontSize = 26, .sticky = true});
    sticky.scaleTextForBox(measurer);
    EXPECT_EQ(sticky.fontSize, 26);
    NoteText empty("", 1, 0, 0);
    empty.scaleTextForBox(measurer);
    EXPECT_EQ(empty.fontSize, 26);
    NoteText shape("abc", 1, 0, 0, {.shape = "star"});
    shape.scaleTextForBox(measurer);
    EXPECT_EQ(shape.fontSize, 26);
    NoteText photo("abc", 1, 0, 0, {.photo = QByteArray("x")});
    photo.scaleTextForBox(measurer);
    EXPECT_EQ(photo.fontSize, 26);

    // Nothing fits: the sizes end at 0.01 of where they started.
    class NeverFits : public TextMeasurer {
        TextExtent measure(const StyledText&, double) const override { return {1e9, 1e9}; }
    };
    NoteText tiny("abc", 1, 0, 0, {.fontSize = 20});
    tiny.styles[1].set(u"size", 10.0);
    tiny.scaleTextForBox(NeverFits());
    // Both sizes shrink by the same factor: 20 becomes 0.2 and 10 becomes 0.1. The lower limit
    // also lets the search end when no size can fit.
    EXPECT_NEAR(tiny.fontSize, 0.2, 1e-12);
    EXPECT_NEAR(*tiny.styles.find(1)->numberValue(u"size"), 0.1, 1e-12);
}
