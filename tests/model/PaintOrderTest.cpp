/*
 * Checks the order in which a page paints its text objects and strokes, and the cache that keeps
 * this order between calls. Pages are filled with the small builders below, and the result of
 * layers() or orderedLayers() is compared with hand-written lists and with referenceOrder, a slow
 * calculation that uses no cache. Several tests also watch rebuildCount() to tell an insertion
 * into the cached order from a full sort. Pages and items are often changed directly through their
 * public fields and setters, so the cache has to notice such changes by itself.
 */
#include "model/NotePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace notes;

namespace {

// The single point is a placeholder; what the tests depend on is z, layer, sticky link and the
// kind of stroke. Pens sharing layer and sticky link form the group that markers sink beneath.
InkPtr pen(qint64 z, QString layer = "base", std::optional<QString> sticky = std::nullopt) {
    return std::make_shared<Ink>(QList<QPointF>{{0, 0}}, 0xFF000000, 2,
                                 InkOptions{.z = z, .layerId = layer, .penStyle = "pen", .stickyId = sticky});
}

InkPtr marker(qint64 z, QString layer = "base", std::optional<QString> sticky = std::nullopt) {
    return std::make_shared<Ink>(QList<QPointF>{{0, 0}}, 0x80FFFF00, 12,
                                 InkOptions{.z = z, .layerId = layer, .penStyle = "marker", .marker = true, .stickyId = sticky});
}

InkPtr cover(qint64 z) {
    return std::make_shared<Ink>(QList<QPointF>{{0, 0}}, 0xFF000000, 12, InkOptions{.z = z, .penStyle = "cover", .cover = true});
}

// An empty id is passed on as nullopt rather than as an empty string. Tests that attach items to a
// note give it an explicit id, which the items then repeat as their stickyId.
NoteTextPtr box(qint64 z, QString layer = "base", QString id = {}, bool sticky = false,
                std::optional<QString> stickyId = std::nullopt) {
    return std::make_shared<NoteText>("t", 1, 0, 0,
                                      NoteTextOptions{.id = id.isEmpty() ? std::nullopt : std::optional<QString>(id),
                                                      .z = z,
                                                      .layerId = layer,
                                                      .stickyId = stickyId,
                                                      .sticky = sticky});
}

// Compares by address, so two items with equal content still count as different.
std::vector<const NoteLayer*> order(const QList<NoteLayer*>& items) {
    return {items.cbegin(), items.cend()};
}

// The paint order computed from scratch by its definition.
std::vector<const NoteLayer*> referenceOrder(const NotePage& page, const Ink* live = nullptr) {
    // The fields after item are the sort key in order of weight: layer first, then depth, z and
    // insertion.
    struct Entry {
        const NoteLayer* item;
        int layer;
        double depth;
        qint64 z;
        qsizetype insertion;
    };
    // Texts come first, then strokes, then the live stroke. The position in this list is the last
    // tie-breaker, so the live stroke ranks as if it had already been appended to page.ink.
    std::vector<const NoteLayer*> sequence;
    for (const auto& t : page.texts)
        sequence.push_back(t.get());
    for (const auto& s : page.ink)
        sequence.push_back(s.get());
    if (live)
        sequence.push_back(live);
    // The -1 for an unknown layer never reaches the sort, because items whose layer is not visible
    // are skipped first.
    auto layerIndex = [&](const QString& id) {
        for (int i = 0; i < page.drawingLayers.size(); ++i)
            if (page.drawingLayers[i].id == id)
                return i;
        return -1;
    };
    auto visible = [&](const QString& id) {
        return std::any_of(page.drawingLayers.cbegin(), page.drawingLayers.cend(),
                           [&](const DrawingLayer& l) { return l.visible && l.id == id; });
    };
    auto isPen = [](const NoteLayer* item) {
        const Ink* s = item->asInk();
        return s && !s->marker() && !s->cover();
    };
    std::vector<Entry> entries;
    for (qsizetype i = 0; i < qsizetype(sequence.size()); ++i) {
        const NoteLayer* item = sequence[std::size_t(i)];
        if (!visible(item->layerId()))
            continue;
        // Depth is a double so that a marker can be placed halfway between two whole z values.
        double depth = double(item->z());
        const Ink* s = item->asInk();
        if (s && s->marker()) {
            // The minimum is taken over visible pens with the marker's own layer and sticky link.
            // A live pen is part of the sequence, so it can already push markers down while it is
            // being drawn.
            std::optional<qint64> minimum;
            for (const NoteLayer* other : sequence) {
                if (isPen(other) && visible(other->layerId()) && other->layerId() == item->layerId() &&
                    other->stickyId() == item->stickyId())
                    minimum = minimum ? std::min(*minimum, other->z()) : other->z();
            }
            // With the lowest pen at z 3, a marker at z 10 gets depth 2.5, just beneath it. A
            // marker at z 1 keeps depth 1, since min() never raises it.
            if (minimum)
                depth = std::min(depth, double(*minimum) - 0.5);
        }
        entries.push_back({item, layerIndex(item->layerId()), depth, item->z(), i});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Markers sunk to the same depth are separated by their own z. The insertion index is
        // unique, so no two entries tie and the unstable std::sort still gives one fixed result.
        return std::tie(a.layer, a.depth, a.z, a.insertion) < std::tie(b.layer, b.depth, b.z, b.insertion);
    });
    std::vector<const NoteLayer*> result;
    for (const Entry& e : entries)
        result.push_back(e.item);
    return result;
}

}  // namespace

TEST(PaintOrder, EmptyPage) {
    NotePage page;
    EXPECT_TRUE(page.layers().isEmpty());
    EXPECT_EQ(page.nextZ(), 1);
}

TEST(PaintOrder, MarkerDepthTable) {
    struct Case {
        const char* name;
        std::function<void(NotePage&)> fill;
        std::vector<int> expected;  // indices into the item sequence (objects, then strokes)
    };
    // The cases that set no drawingLayers rely on a new page already having a visible layer
    // "base".
    const std::vector<Case> cases = {
        {"marker after pen sinks beneath it", [](NotePage& p) { p.ink = {pen(1), marker(2)}; }, {1, 0}},
        {"marker before pen stays", [](NotePage& p) { p.ink = {marker(1), pen(2)}; }, {0, 1}},
        {"marker sinks beneath pen and object",
         [](NotePage& p) {
             // The marker's depth is min(10, 3 - 0.5) = 2.5, so it goes below the pen at 3 and the
             // box at 5, although the box is not what made it sink.
             p.texts = {box(5)};
             p.ink = {pen(3), marker(10)};
         },
         {2, 1, 0}},
        {"marker on a sticky note ignores pen strokes off the note",
         [](NotePage& p) { p.ink = {pen(1), marker(2, "base", QString("note"))}; },
         {0, 1}},
        {"marker on the note sinks beneath the note's pen strokes only",
         [](NotePage& p) { p.ink = {pen(1), pen(3, "base", QString("note")), marker(4, "base", QString("note"))}; },
         {0, 2, 1}},
        {"cover strokes neither sink nor count as pen strokes",
         [](NotePage& p) { p.ink = {cover(1), marker(2), cover(3)}; },
         {0, 1, 2}},
        {"lower layer first whatever the z",
         [](NotePage& p) {
             p.drawingLayers = {{"base", "A"}, {"top", "B"}};
             // The layer index outweighs z: 100 on "base" is painted before 1 on "top".
             p.ink = {pen(1, "top"), pen(100, "base")};
         },
         {1, 0}},
        {"object before stroke on a tie",
         [](NotePage& p) {
             // Both items have z 4, and texts precede strokes in the sequence, so the stroke ends
             // up above.
             p.texts = {box(4)};
             p.ink = {pen(4)};
         },
         {0, 1}},
        {"markers of another layer do not sink",
         [](NotePage& p) {
             p.drawingLayers = {{"base", "A"}, {"top", "B"}};
             p.ink = {pen(1, "base"), marker(2, "top")};
         },
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotePage page;
        c.fill(page);
        std::vector<const NoteLayer*> sequence;
        for (const auto& t : page.texts)
            sequence.push_back(t.get());
        for (const auto& s : page.ink)
            sequence.push_back(s.get());
        std::vector<const NoteLayer*> expected;
        for (int i : c.expected)
            expected.push_back(sequence[std::size_t(i)]);
        // The hand-written list guards referenceOrder as well: if both calculations shared a
        // mistake, this comparison would still fail.
        EXPECT_EQ(order(page.layers()), expected);
        EXPECT_EQ(order(page.layers()), referenceOrder(page));
    }
}

TEST(PaintOrder, StrokeAppendedAtPenUpIsInsertedWithoutSorting) {
    NotePage page({.ink = {pen(1), marker(2), pen(3)}, .texts = {box(4)}});
    const QList<NoteLayer*> before = page.layers();
    // Read after the first layers() call, so the initial sort is already counted.
    const qint64 rebuilds = page.orderCache().rebuildCount();
    auto next = pen(page.nextZ());
    page.ink.append(next);
    // This marker gets z 6 but depth 0.5, because the lowest pen has z 1. It joins the marker with
    // z 2 at the bottom, and the new pen with z 5 stays last.
    auto highlight = marker(page.nextZ());
    page.ink.append(highlight);
    const QList<NoteLayer*> after = page.layers();
    EXPECT_EQ(page.orderCache().rebuildCount(), rebuilds);
    EXPECT_EQ(order(after), referenceOrder(page));
    EXPECT_EQ(after.back(), next.get());
    EXPECT_EQ(before.size(), 4);  // lists handed out earlier stay as they were
    // A pen stroke below its group's minimum needs a new sort.
    page.ink.append(pen(0));
    // The group's minimum drops from 1 to 0, which moves both markers from depth 0.5 to -0.5.
    // Merely inserting the pen at depth 0 would leave it beneath them.
    EXPECT_EQ(order(page.layers()), referenceOrder(page));
    EXPECT_EQ(page.orderCache().rebuildCount(), rebuilds + 1);
}

TEST(PaintOrder, NextZCountsVisibleLayersOnly) {
    NotePage page({.ink = {pen(3, "base"), pen(9, "hidden")},
                   .drawingLayers = {{"base", "A"}, {"hidden", "B", false, false}}});
    // The hidden stroke with z 9 is ignored, so the next z is 3 + 1.
    EXPECT_EQ(page.nextZ(), 4);
    EXPECT_EQ(page.layers().size(), 1);
    // Written straight into the field: neither nextZ() nor layers() may answer from a state
    // remembered before the switch.
    page.drawingLayers[1].visible = true;
    EXPECT_EQ(page.nextZ(), 10);
    EXPECT_EQ(page.layers().size(), 2);
}

TEST(PaintOrder, BringForwardOfAStickyNoteTakesItsItemsAlong) {
    auto note = box(2, "base", "note", true);
    auto s5 = pen(5, "base", QString("note"));
    auto s3 = pen(3, "base", QString("note"));
    auto top = pen(9);
    auto attachedBox = box(4, "base", {}, false, QString("note"));
    // s5 is listed before s3 on purpose, so that the new numbering must follow the old z and not
    // the list order.
    NotePage page({.ink = {s5, s3, top}, .texts = {note, attachedBox}});
    page.bringForward(*note);
    // The highest z was 9, so the note takes 10 and its items follow in the order of their old z:
    // 3, 4 and 5 become 11, 12 and 13. Their order among themselves is kept.
    EXPECT_EQ(note->z(), 10);
    EXPECT_EQ(s3->z(), 11);
    EXPECT_EQ(attachedBox->z(), 12);
    EXPECT_EQ(s5->z(), 13);
    EXPECT_EQ(order(page.layers()), referenceOrder(page));
    EXPECT_EQ(page.layers().front(), top.get());

    auto plain = box(1);
    page.texts.append(plain);
    page.bringForward(*plain);
    // One above the 13 that the last attached stroke received.
    EXPECT_EQ(plain->z(), 14);
}

TEST(PaintOrder, BringForwardOfAnObjectOnTopKeepsTheOrder) {
    auto under = pen(3);
    auto plain = box(5);
    NotePage page({.ink = {under}, .texts = {plain}});
    (void)page.layers();
    const qint64 rebuilds = page.orderCache().rebuildCount();
    page.bringForward(*plain);
    // The box at 5 is already strictly above the stroke at 3, so its z must not change; a new z
    // would mean needless sorting.
    EXPECT_EQ(plain->z(), 5);
    (void)page.layers();
    EXPECT_EQ(page.orderCache().rebuildCount(), rebuilds) << "nothing to order again";

    // A stroke level with it: the object goes above it.
    auto level = pen(5);
    page.ink.append(level);
    // On equal z the stroke is painted above the box, so being level does not count as being on
    // top and the box moves to 6.
    page.bringForward(*plain);
    EXPECT_EQ(plain->z(), 6);
    EXPECT_EQ(page.layers().back(), plain.get());
}

TEST(PaintOrder, LiveStrokeMerge) {
    // Highlighting already on the page; the first pen stroke is being drawn over it.
    auto highlight = marker(1);
    NotePage page({.ink = {highlight}, .drawingLayers = {{"base", "A"}, {"hidden", "H", false, false}}});
    const qint64 rebuilds = page.orderCache().rebuildCount();
    auto live = pen(page.nextZ());
    const QList<NoteLayer*> drawing = page.orderedLayers(live.get());
    // The live pen has z 2, which would allow the highlight a depth of at most 1.5. It already
    // lies at 1 and stays there.
    EXPECT_EQ(order(drawing), (std::vector<const NoteLayer*>{highlight.get(), live.get()}));
    EXPECT_EQ(order(drawing), referenceOrder(page, live.get()));
    // The cached order is unchanged by the merge.
    EXPECT_EQ(order(page.layers()), (std::vector<const NoteLayer*>{highlight.get()}));
    // A highlighter drawn over writing sinks beneath it while it is drawn.
    page.ink.append(live);
    // It gets z 3 but depth 1.5, between the highlight at 1 and the pen at 2.
    auto liveMarker = marker(page.nextZ());
    EXPECT_EQ(order(page.orderedLayers(liveMarker.get())),
              (std::vector<const NoteLayer*>{highlight.get(), liveMarker.get(), live.get()}));
    // After pen-up the committed order equals what was drawn.
    page.ink.append(liveMarker);
    EXPECT_EQ(order(page.layers()), (std::vector<const NoteLayer*>{highlight.get(), liveMarker.get(), live.get()}));
    // A loose bound: the number of sorts these steps take is left open, and the counter just must
    // not go down.
    EXPECT_GE(page.orderCache().rebuildCount(), rebuilds);
    // A live stroke on a hidden layer is not painted.
    auto hiddenLive = pen(50, "hidden");
    EXPECT_EQ(order(page.orderedLayers(hiddenLive.get())), order(page.layers()));
}

TEST(PaintOrder, CacheFollowsEveryChange) {
    // The seed is fixed and values are taken with % instead of a standard distribution, whose
    // results differ between library implementations. A failing step can therefore be repeated
    // anywhere.
    std::mt19937 random(7);
    NotePage page({.drawingLayers = {{"base", "A"}, {"b", "B"}}});
    // No text with the id n1 or n2 is created; the names merely split strokes into groups.
    std::vector<QString> stickies{QString(), QStringLiteral("n1"), QStringLiteral("n2")};
    for (int step = 0; step < 600; ++step) {
        const int action = int(random() % 10);
        const QString layer = random() % 3 == 0 ? QStringLiteral("b") : QStringLiteral("base");
        const QString& sticky = stickies[random() % 3];
        const std::optional<QString> link = sticky.isEmpty() ? std::nullopt : std::optional<QString>(sticky);
        // The small range makes equal z values frequent, which exercises the tie-breakers.
        const qint64 z = qint64(random() % 20);
        switch (action) {
        case 0:
        case 1:
        case 2:
            page.ink.append(pen(page.nextZ(), layer, link));
            break;
        case 3:
            page.ink.append(marker(random() % 2 ? page.nextZ() : z, layer, link));
            break;
        case 4:
            page.texts.append(box(z, layer, {}, false, link));
            break;
        case 5:
            // The check also keeps the % below from dividing by zero.
            if (!page.ink.isEmpty())
                page.ink[qsizetype(random() % std::size_t(page.ink.size()))]->setZ(z);
            break;
        case 6:
            if (!page.ink.isEmpty())
                page.ink.removeAt(qsizetype(random() % std::size_t(page.ink.size())));
            break;
        case 7:
            page.drawingLayers[1].visible = !page.drawingLayers[1].visible;
            break;
        case 8:
            // Changing the link moves a stroke to another group, which can shift the depth of
            // markers in both the old and the new one.
            if (!page.ink.isEmpty())
                page.ink[qsizetype(random() % std::size_t(page.ink.size()))]->setStickyId(link);
            break;
        case 9: {
            // The live stroke is never appended, so the comparison after the switch also shows
            // that merging it left the cached order alone.
            auto live = random() % 2 ? pen(random() % 2 ? page.nextZ() : z, layer, link) : marker(z, layer, link);
            ASSERT_EQ(order(page.orderedLayers(live.get())), referenceOrder(page, live.get())) << "step " << step;
            break;
        }
        }
        // Runs after each step, since a stale cache could otherwise be hidden by a later rebuild.
        // ASSERT ends the test at the first mismatch.
        ASSERT_EQ(order(page.layers()), referenceOrder(page)) << "step " << step;
    }
}
