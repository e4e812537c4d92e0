/*
 * Compares numbers taken before and after an action: the revision that pageVisualRevision computes
 * for a page, and the identity that bytesIdentity gives a byte buffer. Two of the tests are tables
 * whose rows pair a label with a function altering a page; movesRevision applies a row to a newly
 * built sample page, so rows cannot influence one another. One table holds changes that must move
 * the revision, the other changes that must leave it alone. No test expects a particular revision
 * value, just equality or difference. The remaining tests cover repeated readings and the identity
 * of strokes and buffers, where equal content alone does not make two things the same.
 */
#include "documents/PageVisualRevision.h"

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/ObjectComment.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace notes;

namespace {

// The second point is derived from x: stroke(10) runs from (10, 10) to (15, 20), stroke(50) from
// (50, 10) to (55, 20). Each call creates a new Ink, even for the same arguments.
InkPtr stroke(double x, qint64 z = 0) {
    return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 5, 20}}, 0xFF000000, 2.5, InkOptions{.z = z});
}

// Gives a buffer of its own on each call, even for text passed before. The rows that swap in an
// equal image or photo depend on this.
QByteArray freshBytes(const char* text) {
    QByteArray bytes(text);
    // Makes sure that no other array shares the buffer.
    bytes.detach();
    return bytes;
}

// A page with a stroke, a text object with styles and a chart, a photo object, a comment
// and a second layer.
std::shared_ptr<NotePage> samplePage() {
    // The change rows reach into this page by position: ink[0], drawingLayers[1], texts[0],
    // texts[1] and comments[0]. Reordering or dropping elements here makes them alter the wrong
    // object or run out of range.
    auto page = std::make_shared<NotePage>(NotePageOptions{
        .image = freshBytes("background"),
        .ink = {stroke(10)},
        .memo = QStringLiteral("memo"),
        .drawingLayers = {DrawingLayer{QStringLiteral("base"), QStringLiteral("レイヤー1")},
                          DrawingLayer{QStringLiteral("top"), QStringLiteral("レイヤー2")}},
    });
    // Style 0 starts with bold set to true, so that the row setting it to false is a real change.
    // The chart's kind starts as bar for the same reason.
    StyleMap styles;
    styles.insert(0, JsonMap(boost::json::parse(R"({"bold":true})").as_object()));
    page->texts.append(std::make_shared<NoteText>(
        QStringLiteral("文字"), 0xFF112233, 40, 50,
        NoteTextOptions{.chart = JsonMap(boost::json::parse(R"({"kind":"bar","values":[1,2]})").as_object()),
                        .styles = styles}));
    // The photo object has to stay second and last: one row replaces the photo of texts[1],
    // another removes the last text.
    page->texts.append(std::make_shared<NoteText>(QString(), 0xFF000000, 100, 200,
                                                  NoteTextOptions{.photo = freshBytes("photo")}));
    page->comments.append(std::make_shared<ObjectComment>(QPointF(5, 5), QStringList{}, QStringLiteral("c"),
                                                          ObjectCommentOptions{.cardPosition = QPointF(300, 300)}));
    return page;
}

// A row must really alter the sample page. The name is used only in the message of a failed
// expectation.
struct Change {
    const char* name;
    std::function<void(NotePage&)> apply;
};

// Index 0 is the object that has styles and a chart; rows dereference both, so the photo object
// would not do.
NoteText& textObject(NotePage& page) { return *page.texts[0]; }

// Whether the change, made on a fresh sample page, moves its revision.
bool movesRevision(const Change& change) {
    const auto page = samplePage();
    // Both readings come from the same page object. A second sample page would have other buffers
    // and strokes, and its revision could differ without the change.
    const qint64 before = pageVisualRevision(*page);
    change.apply(*page);
    return pageVisualRevision(*page) != before;
}

}  // namespace

// Taking the revision must not alter it, and putting a copy of the same image into the page must
// not either.
TEST(PageVisualRevision, IsStableForAnUnchangedPageAndEqualForTheSameContent) {
    const auto page = samplePage();
    EXPECT_EQ(pageVisualRevision(*page), pageVisualRevision(*page));
    // Copies of a byte array share its buffer and therefore its identity.
    const QByteArray image = *page->image;
    page->image = image;
    const qint64 before = pageVisualRevision(*page);
    // The page gets another QByteArray object, but implicit sharing keeps the buffer, so the
    // revision has to stay.
    page->image = QByteArray(image);
    EXPECT_EQ(pageVisualRevision(*page), before);
}

// Assigned values have to differ from those the page already has: the stroke's depth goes from 0
// to 9, the chart's kind from bar to line. Rows that add 1 to a coordinate, such as x from 40 to
// 41, do not depend on the start value. The rows with an equal image or photo keep the bytes and
// change just the buffer.
TEST(PageVisualRevision, ChangesWithEverythingThatChangesTheLook) {
    const Change changes[] = {
        {"new stroke", [](NotePage& p) { p.ink.append(stroke(50)); }},
        {"stroke point added", [](NotePage& p) { p.ink[0]->points.add(QPointF(1, 1)); }},
        {"stroke pressures", [](NotePage& p) { p.ink[0]->pressures.add(0.5); }},
        {"stroke smoothing", [](NotePage& p) { p.ink[0]->setSmooth(true); }},
        {"stroke revealed", [](NotePage& p) { p.ink[0]->setRevealed(true); }},
        {"stroke depth", [](NotePage& p) { p.ink[0]->setZ(9); }},
        {"stroke sticky link", [](NotePage& p) { p.ink[0]->setStickyId(QStringLiteral("s")); }},
        {"stroke removed", [](NotePage& p) { p.ink.clear(); }},
        {"width", [](NotePage& p) { p.width = 801; }},
        {"height", [](NotePage& p) { p.height = 1000; }},
        {"paper", [](NotePage& p) { p.paper = QStringLiteral("dots"); }},
        {"rule spacing", [](NotePage& p) { p.ruleSpacing = 20; }},
        {"rule width", [](NotePage& p) { p.ruleWidth = 2; }},
        {"rule colour", [](NotePage& p) { p.ruleColor = 0xFF000000; }},
        {"whiteboard", [](NotePage& p) { p.whiteboard = true; }},
        {"equal image in a new buffer", [](NotePage& p) { p.image = freshBytes("background"); }},
        {"image removed", [](NotePage& p) { p.image.reset(); }},
        {"pdf page", [](NotePage& p) { p.pdfPage = 2; }},
        {"layer hidden", [](NotePage& p) { p.drawingLayers[1].visible = false; }},
        {"layer added", [](NotePage& p) { p.drawingLayers.append(DrawingLayer{QStringLiteral("x"), QStringLiteral("x")}); }},
        {"object moved", [](NotePage& p) { textObject(p).x += 1; }},
        {"object y", [](NotePage& p) { textObject(p).y += 1; }},
        {"object width", [](NotePage& p) { textObject(p).width += 1; }},
        {"object height", [](NotePage& p) { textObject(p).height += 1; }},
        {"object depth", [](NotePage& p) { textObject(p).setZ(4); }},
        {"object text", [](NotePage& p) { textObject(p).text = QStringLiteral("別"); }},
        {"object angle", [](NotePage& p) { textObject(p).angle = 0.5; }},
        {"object quarter turns", [](NotePage& p) { textObject(p).textQuarterTurns = 1; }},
        {"object colour", [](NotePage& p) { textObject(p).color = 0xFFFFFFFF; }},
        {"object font size", [](NotePage& p) { textObject(p).fontSize = 12; }},
        {"object font family", [](NotePage& p) { textObject(p).fontFamily = QStringLiteral("Serif"); }},
        {"object bold", [](NotePage& p) { textObject(p).bold = true; }},
        {"object sticky", [](NotePage& p) { textObject(p).sticky = true; }},
        {"object paper colour", [](NotePage& p) { textObject(p).paperColor = 0xFF000000; }},
        {"object shape", [](NotePage& p) { textObject(p).shape = QStringLiteral("oval"); }},
        {"object stroke width", [](NotePage& p) { textObject(p).strokeWidth = 9; }},
        {"object filled", [](NotePage& p) { textObject(p).filled = true; }},
        {"object style", [](NotePage& p) { textObject(p).styles[0].set(u"bold", false); }},
        {"object chart", [](NotePage& p) { textObject(p).chart->set(u"kind", QStringLiteral("line")); }},
        {"chart removed", [](NotePage& p) { textObject(p).chart.reset(); }},
        {"equal photo in a new buffer", [](NotePage& p) { p.texts[1]->photo = freshBytes("photo"); }},
        {"object removed", [](NotePage& p) { p.texts.removeLast(); }},
    };
    // EXPECT rather than ASSERT lets the rows after a failing one still run, and the streamed name
    // tells which row failed.
    for (const Change& change : changes)
        EXPECT_TRUE(movesRevision(change)) << change.name;
}

// A row that assigned the value already present would pass here without testing anything. The
// sample page therefore starts with other values: the memo goes from "memo" to "changed", the
// comment card from (300, 300) to (10, 900).
TEST(PageVisualRevision, IgnoresWhatDoesNotChangeTheLook) {
    // The layer renamed in the last row is the one whose hiding must move the revision in the test
    // above: visibility counts, the name does not.
    const Change changes[] = {
        {"memo", [](NotePage& p) { p.memo = QStringLiteral("changed"); }},
        {"comment card moved", [](NotePage& p) { p.comments[0]->cardPosition = QPointF(10, 900); }},
        {"comment text", [](NotePage& p) { p.comments[0]->text = QStringLiteral("new"); }},
        {"bookmark", [](NotePage& p) { p.bookmark = true; }},
        {"drafting aid", [](NotePage& p) { p.draftingAids.append(DraftingAid{}); }},
        {"search text", [](NotePage& p) { p.searchText = QStringLiteral("x"); }},
        {"object lock", [](NotePage& p) { textObject(p).locked = true; }},
        {"object group", [](NotePage& p) { textObject(p).groupId = QStringLiteral("g"); }},
        {"object audio link", [](NotePage& p) { textObject(p).audioId = QStringLiteral("a"); }},
        {"stroke comment id", [](NotePage& p) { p.ink[0]->commentId = QStringLiteral("ink:1"); }},
        {"layer renamed", [](NotePage& p) { p.drawingLayers[1].name = QStringLiteral("別名"); }},
    };
    for (const Change& change : changes)
        EXPECT_FALSE(movesRevision(change)) << change.name;
}

// Points, colour, width, depth and address are the same for both strokes, so the revision has to
// rest on something that belongs to the single stroke object.
TEST(PageVisualRevision, AStrokeReplacedByAnEqualNewOneChangesIt) {
    // A new stroke may take the memory of one just removed; it is still another stroke.
    alignas(Ink) unsigned char storage[sizeof(Ink)];
    // Placement new builds the stroke inside storage, and the deleter runs just the destructor
    // because there is no heap memory to free. The previous stroke must be gone before the next
    // call, or two objects would overlap.
    const auto place = [&storage] {
        Ink* ink = new (storage) Ink(QList<QPointF>{{10, 10}, {20, 20}}, 0xFF000000, 2.5, InkOptions{.z = 1});
        return InkPtr(ink, [](Ink* gone) { gone->~Ink(); });
    };
    // Declared after storage and so destroyed before it, which lets the last stroke's destructor
    // run while its memory still exists.
    NotePage page;
    page.ink.append(place());
    const qint64 before = pageVisualRevision(page);
    // Drops the only reference, which destroys the first stroke and frees storage for the second.
    page.ink.clear();
    page.ink.append(place());
    // Confirms the setup: with equal addresses, the difference expected below cannot come from the
    // pointer.
    EXPECT_EQ(page.ink[0].get(), reinterpret_cast<Ink*>(storage));
    EXPECT_NE(pageVisualRevision(page), before);
}

TEST(BytesIdentity, FollowsTheBufferNotTheContentAndForgetsDeadBuffers) {
    const QByteArray a = freshBytes("same bytes");
    const QByteArray copy = a;
    const QByteArray b = freshBytes("same bytes");
    // A real buffer must not get 0, because 0 is the answer for a null array and for an absent one
    // further down.
    EXPECT_NE(bytesIdentity(a), 0u);
    EXPECT_EQ(bytesIdentity(a), bytesIdentity(copy));
    EXPECT_NE(bytesIdentity(a), bytesIdentity(b));
    EXPECT_EQ(bytesIdentity(QByteArray()), 0u);
    EXPECT_EQ(bytesIdentity(std::optional<QByteArray>()), 0u);

    // Identities of buffers that are gone are never given again, and their entries go.
    const qsizetype start = bytesIdentityTableSize();
    // Each temporary dies at the end of its round, so the allocator may hand its address to the
    // next one. An identity taken from the address alone would then repeat and be found in this
    // set.
    QSet<quint64> seen;
    for (int i = 0; i < 200; ++i) {
        const QByteArray temporary = freshBytes("temporary");
        const quint64 identity = bytesIdentity(temporary);
        EXPECT_FALSE(seen.contains(identity));
        seen.insert(identity);
    }
    // After 200 buffers the table may have grown by 2 entries at most, so entries of dead buffers
    // must be dropped along the way.
    EXPECT_LE(bytesIdentityTableSize(), start + 2);
    // Clearing out dead entries must not disturb a buffer that is still alive.
    EXPECT_EQ(bytesIdentity(a), bytesIdentity(copy));
}
