// The records a tap keeps from its pointer-down to its lift: the double tap's anchor, the
// sticky-note tap (and its contact around the contact its pointer-down started).

#include "editor/DoubleTapAnchor.h"
#include "editor/EditorHistory.h"
#include "editor/FillContact.h"
#include "editor/TextTapContact.h"
#include "editor/StickyContact.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <gtest/gtest.h>

#include <optional>

using namespace notes;

namespace {

// Takes the time in milliseconds and stores it multiplied by 1000, so 1100 becomes a timestamp of
// 1100000. The one point serves as local, window and screen position alike, so no test here
// depends on a difference between them.
series::PointerEvent pointerAt(series::PointerPhase phase, qint64 pointer, QPointF screen, double ms) {
    series::PointerEvent event;
    event.phase = phase;
    event.pointer = pointer;
    event.kind = series::PointerKind::Stylus;
    event.timestamp = qint64(ms * 1000);
    event.position = screen;
    event.windowPosition = screen;
    event.screenPosition = screen;
    return event;
}

// The sample of such an event at a page point.
PointerSample sampleAt(series::PointerPhase phase, qint64 pointer, QPointF screen, double ms, QPointF point = {}) {
    // The screen position and the page point are independent. Hit tests use the page point, while
    // travel is judged on the screen position, which is why the moves and lifts below can leave
    // the page point at its default (0, 0).
    return PointerSample::of(pointerAt(phase, pointer, screen, ms), point);
}

// The size is fixed at 100 x 80, so an object at (100, 100) covers x 100 to 200 and y 100 to 180,
// with its centre at (150, 140), the point most of the cases tap.
std::shared_ptr<NoteText> object(double x, double y, bool sticky, qint64 z = 0, double angle = 0) {
    return std::make_shared<NoteText>(QStringLiteral("memo"), 0xFF000000, x, y,
                                      NoteTextOptions{.z = z, .width = 100, .height = 80, .angle = angle, .sticky = sticky});
}

// The double tap's anchor ---------------------------------------------------------------------

TEST(DoubleTapAnchorTest, AnAnchorKeepsThePageUntilItIsForgotten) {
    DoubleTapAnchor tap;
    EXPECT_FALSE(tap.tapAnchor());
    EXPECT_FALSE(tap.waiting());

    // An ink tool's anchor is the page's id and the undo length then.
    tap.anchorInk(QStringLiteral("page-1"), 4);
    ASSERT_TRUE(tap.tapAnchor());
    // get_if takes a pointer to the variant and gives null when it holds the other kind of anchor,
    // hence the address of the optional's value.
    const auto* ink = std::get_if<InkTapAnchor>(&*tap.tapAnchor());
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->pageId, QStringLiteral("page-1"));
    EXPECT_EQ(tap.tapUndoLength(), 4);
    EXPECT_TRUE(tap.tapTexts().isEmpty());
    EXPECT_TRUE(tap.waiting()) << "the first tap of a double tap waits for the second";

    // Another tool's anchor is a copy of the page with its objects.
    auto copy = std::make_shared<NotePage>();
    // The copy's own text list stays empty here, so the objects read back below can only be the
    // ones passed beside it.
    const QList<std::shared_ptr<NoteText>> texts{object(0, 0, true)};
    // The new anchor replaces the ink one without a forget() in between, and the undo length goes
    // from 4 to 2 with it.
    tap.anchorCopy(copy, texts, 2);
    ASSERT_TRUE(std::holds_alternative<NotePagePtr>(*tap.tapAnchor()));
    EXPECT_EQ(std::get<NotePagePtr>(*tap.tapAnchor()), copy);
    EXPECT_EQ(tap.tapTexts(), texts);
    EXPECT_EQ(tap.tapUndoLength(), 2);

    tap.forget();
    EXPECT_FALSE(tap.tapAnchor());
    EXPECT_TRUE(tap.tapTexts().isEmpty());
    EXPECT_FALSE(tap.waiting());
}

// The sticky-note tap -----------------------------------------------------------------------

TEST(StickyTapTest, OnlyTheTopmostEditableStickyNoteUnderThePenIsTapped) {
    // The hit test looks for the topmost object first and only then asks whether it is a sticky
    // note: a text box above a note gives no tap at all instead of passing it down. For the turned
    // note, (195, 105) is (45, -35) from the centre, inside the unturned half size of 50 x 40.
    // Turned back by 0.6 radians it becomes about (17, -54), which is past the half height of 40.
    const struct {
        const char* name;
        QList<std::shared_ptr<NoteText>> objects;
        QPointF at;
        int tapped;  // index of the note that is tapped, -1 none
    } cases[] = {
        {"a sticky note", {object(100, 100, true)}, {150, 140}, 0},
        {"beside it", {object(100, 100, true)}, {250, 140}, -1},
        {"a text box is no sticky note", {object(100, 100, false)}, {150, 140}, -1},
        {"the topmost of two", {object(100, 100, true, 1), object(120, 110, true, 2)}, {150, 140}, 1},
        {"a text box over the note", {object(100, 100, true, 1), object(120, 110, false, 2)}, {150, 140}, -1},
        {"a turned note, outside its turned box", {object(100, 100, true, 0, 0.6)}, {195, 105}, -1},
        {"a turned note, at its centre", {object(100, 100, true, 0, 0.6)}, {150, 140}, 0},
    };
    for (const auto& c : cases) {
        NotePage page;
        page.texts = c.objects;
        const std::optional<StickyTap> tap =
            StickyTap::at(page, sampleAt(series::PointerPhase::Down, 7, {10, 10}, 1000, c.at));
        // This has to stop the test on a mismatch: once it holds, a present tap means an index of
        // 0 or more, so the lookup in the objects below never uses -1.
        ASSERT_EQ(tap.has_value(), c.tapped >= 0) << c.name;
        if (tap) {
            EXPECT_EQ(tap->note(), c.objects[c.tapped]) << c.name;
            EXPECT_EQ(tap->pointer(), 7) << c.name;
        }
    }

    // A locked note is not the user's to edit.
    NotePage page;
    auto locked = std::make_shared<NoteText>(QStringLiteral("memo"), 0xFF000000, 100, 100,
                                             NoteTextOptions{.locked = true, .sticky = true});
    page.texts = {locked};
    EXPECT_FALSE(StickyTap::at(page, sampleAt(series::PointerPhase::Down, 7, {}, 0, {150, 140})));
}

TEST(StickyTapTest, TheLiftDecidesWhetherItWasATap) {
    NotePage page;
    page.texts = {object(100, 100, true)};
    // A screen position, deliberately unlike the page point (150, 140) that hits the note.
    const QPointF down(400, 300);
    const std::optional<StickyTap> tap =
        StickyTap::at(page, sampleAt(series::PointerPhase::Down, 7, down, 1000, {150, 140}));
    ASSERT_TRUE(tap);
    // The cases sit on both sides of each limit. Six pixels of travel are accepted and seven are
    // not. The lift must come less than 300 ms after the down at 1000, so 1299 is a tap and 1300
    // is not.
    const struct {
        const char* name;
        series::PointerPhase phase;
        qint64 pointer;
        QPointF at;
        double ms;
        // Whether the tap still counts as not travelled after a move to the lift's place. Only
        // distance matters here: the late lift and the cancel keep it, and so does the other
        // pointer 50 pixels away, because its moves are ignored.
        bool keptByMove;
        bool tapped;
    } cases[] = {
        {"a lift where it went down", series::PointerPhase::Up, 7, down, 1100, true, true},
        {"six pixels away", series::PointerPhase::Up, 7, down + QPointF(6, 0), 1100, true, true},
        {"seven pixels away", series::PointerPhase::Up, 7, down + QPointF(7, 0), 1100, false, false},
        {"just under 300 ms", series::PointerPhase::Up, 7, down, 1299, true, true},
        {"300 ms", series::PointerPhase::Up, 7, down, 1300, true, false},
        {"a cancel", series::PointerPhase::Cancel, 7, down, 1100, true, false},
        {"another pointer", series::PointerPhase::Up, 8, down + QPointF(50, 0), 1100, true, false},
    };
    for (const auto& c : cases) {
        // Moving changes the tap, so each case works on a copy; otherwise the seven pixel case
        // would spoil the ones after it.
        StickyTap each = *tap;
        each.move(sampleAt(series::PointerPhase::Move, c.pointer, c.at, c.ms));
        EXPECT_EQ(!each.travelled(), c.keptByMove) << c.name;
        EXPECT_EQ(each.tappedBy(sampleAt(c.phase, c.pointer, c.at, c.ms), page), c.tapped) << c.name;
    }

    // A pointer that travelled is no tap, even when it comes back to where it went down.
    StickyTap wandered = *tap;
    // Twenty pixels is past the limit and the next move returns to a distance of zero, so the
    // travel has to be remembered, not measured again at the lift.
    wandered.move(sampleAt(series::PointerPhase::Move, 7, down + QPointF(20, 0), 1050));
    wandered.move(sampleAt(series::PointerPhase::Move, 7, down, 1080));
    EXPECT_TRUE(wandered.travelled());
    EXPECT_FALSE(wandered.tappedBy(sampleAt(series::PointerPhase::Up, 7, down, 1100), page));

    // A note the page no longer holds is no tap.
    NotePage other;
    // The same lift is a tap in the first case above. Only the page differs, so the refusal comes
    // from the note missing on it.
    EXPECT_FALSE(tap->tappedBy(sampleAt(series::PointerPhase::Up, 7, down, 1100), other));
}

// The contact a pointer-down on a sticky note started, inside the tap it may be: it records
// what reaches it.
class RecordingContact final : public Contact {
public:
    explicit RecordingContact(QStringList& calls) : calls_(calls) {}
    void move(const PointerSample&) override { calls_.append(QStringLiteral("inner move")); }
    void up(const PointerSample&) override { calls_.append(QStringLiteral("inner up")); }
    void cancel() override { calls_.append(QStringLiteral("inner cancel")); }
    void ended(const PointerSample&) override { calls_.append(QStringLiteral("inner ended")); }
    // These two answers are the opposite of what the sticky-note contact gives when it has no
    // inner contact, so the test can tell a forwarded answer from its own.
    bool movesLive() const override { return true; }
    bool savesOnUp() const override { return false; }

private:
    // The list belongs to the test and must outlive the contact. The test's callbacks append to
    // the same list, which makes the order between inner calls and callbacks visible.
    QStringList& calls_;
};

TEST(StickyTapContactTest, ATapOpensTheNoteAndTakesBackWhatThePointerDownStartedAnythingElseIsTheInnerContacts) {
    auto page = std::make_shared<NotePage>();
    page->texts = {object(100, 100, true)};
    const QPointF down(400, 300);
    const struct {
        const char* name;
        QPointF lift;  // screen offset of the lift from the pointer-down
        double ms;     // the lift's time after the pointer-down
        bool joined;
        bool penChosen;
        bool withInner;
        bool tapped;
    } cases[] = {
        {"a tap", {2, 0}, 100, false, true, true, true},
        {"a tap of a pan", {2, 0}, 100, false, true, false, true},
        {"a pointer that travelled", {20, 0}, 100, false, true, true, false},
        {"a lift too late", {0, 0}, 300, false, true, true, false},
        {"another pointer joined", {0, 0}, 100, true, true, true, false},
        {"another tool chosen or reading mode", {0, 0}, 100, false, false, true, false},
    };
    for (const auto& c : cases) {
        EditorHistory history;
        const EditorUndoEntry earlier = std::make_shared<NotePage>();
        const EditorUndoEntry undone = std::make_shared<NotePage>();
        history.setEntriesForTesting({earlier}, {undone});
        std::optional<StickyTap> tap = StickyTap::at(*page, sampleAt(series::PointerPhase::Down, 7, down, 1000, {150, 140}));
        ASSERT_TRUE(tap) << c.name;
        // The pointer-down marks the lists, then opens its ink record, which empties the redo list.
        history.setMark(EditorHistory::Mark::stickyTap);
        // Leaves two undo entries, the earlier one and this one, and an empty redo list. The mark
        // has to be set before this push, since afterwards there would be no redo entry left to
        // bring back.
        history.push(std::make_shared<NotePage>());

        QStringList calls;
        // Stays null for the pan case, where the pointer-down started no contact to wrap.
        std::unique_ptr<Contact> inner;
        if (c.withInner)
            inner = std::make_unique<RecordingContact>(calls);
        StickyTapContact contact(
            StickyTapContactView{.history = history,
                                 .page = [&] { return page; },
                                 .penChosen = [&] { return c.penChosen; },
                                 .joined = [&](qint64 pointer) { return c.joined && pointer == 7; },
                                 .takeBack =
                                     [&] {
                                         calls.append(QStringLiteral("take back"));
                                         // Cuts the undo list from two entries to the one that was
                                         // there before the pointer-down.
                                         history.truncateUndo(1);
                                     },
                                 .open = [&](const NoteTextPtr& note) {
                                     EXPECT_EQ(note, page->texts.first());
                                     calls.append(QStringLiteral("open"));
                                 },
                                 .resume = [&] { calls.append(QStringLiteral("resume")); }},
            std::move(*tap), std::move(inner));
        // With an inner contact the answers are passed on from it; without one the contact itself
        // says false for live moves and true for saving on the lift.
        EXPECT_EQ(contact.movesLive(), c.withInner) << c.name << ": the inner contact's answers";
        EXPECT_EQ(contact.savesOnUp(), !c.withInner) << c.name;

        // Comes halfway to the lift and already at its position, so the 20 pixel case has
        // travelled before the lift arrives.
        contact.move(sampleAt(series::PointerPhase::Move, 7, down + c.lift, 1000 + c.ms / 2));
        const PointerSample lift = sampleAt(series::PointerPhase::Up, 7, down + c.lift, 1000 + c.ms);
        // As the router does: a lift that ends the contact alone goes to up() and nothing else.
        const bool alone = contact.liftsAlone(lift);
        EXPECT_EQ(alone, c.tapped) << c.name;
        contact.up(lift);
        // Must use the answer taken before up(), because the contact settles whether it is a tap
        // when it is first asked.
        if (!alone)
            contact.ended(lift);
        // The inner contact gets the move even when the pointer turns out to be a tap, since
        // nothing is decided until the lift.
        QStringList expected = c.withInner ? QStringList{QStringLiteral("inner move")} : QStringList{};
        if (c.tapped) {
            // The inner contact is cancelled before its work is taken back. It then gets neither
            // up nor ended.
            if (c.withInner)
                expected << QStringLiteral("inner cancel");
            expected << QStringLiteral("take back") << QStringLiteral("open") << QStringLiteral("resume");
            EXPECT_EQ(calls, expected) << c.name;
            EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{earlier}) << c.name;
            // The push emptied this list, so the undone entry can only return from what the mark
            // kept.
            EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{undone}) << c.name << ": the redo list as it was";
        } else {
            // Every case that is no tap has an inner contact, so these two calls are expected
            // without checking for one.
            expected << QStringLiteral("inner up") << QStringLiteral("inner ended");
            EXPECT_EQ(calls, expected) << c.name;
            EXPECT_EQ(history.undoEntries().size(), 2) << c.name << ": what the inner contact did stays";
            EXPECT_TRUE(history.redoEntries().isEmpty()) << c.name;
        }
    }

    // The first end of the pointer decides: a cancel that the editor turns into a lift is no tap.
    EditorHistory history;
    std::optional<StickyTap> tap = StickyTap::at(*page, sampleAt(series::PointerPhase::Down, 7, down, 1000, {150, 140}));
    ASSERT_TRUE(tap);
    // The last three callbacks are left empty because only liftsAlone() is asked here, and up() is
    // never called.
    StickyTapContact contact(StickyTapContactView{.history = history,
                                                  .page = [&] { return page; },
                                                  .penChosen = [] { return true; },
                                                  .joined = [](qint64) { return false; },
                                                  .takeBack = {},
                                                  .open = {},
                                                  .resume = {}},
                             std::move(*tap), nullptr);
    EXPECT_FALSE(contact.liftsAlone(sampleAt(series::PointerPhase::Cancel, 7, down, 1050)));
    // Taken alone this lift would be a tap, with no travel and only 50 ms after the down. It is
    // refused because the cancel before it has already settled the answer.
    EXPECT_FALSE(contact.liftsAlone(sampleAt(series::PointerPhase::Up, 7, down, 1050)));
}

// The contacts that do all they do at their pointer-down ----------------------------------------

TEST(TapContactsTest, FillTextAndStickyContactsActOnceAtTheirPointerDown) {
    auto writable = std::make_shared<NotePage>();
    auto locked = std::make_shared<NotePage>();
    // Its only layer is locked, which is what makes canWrite() false.
    locked->drawingLayers = {DrawingLayer{.id = QStringLiteral("base"), .name = QStringLiteral("L"), .locked = true}};
    ASSERT_FALSE(locked->canWrite());
    const struct {
        const char* name;
        bool busy;
        NotePagePtr page;
        bool fills;
    } cases[] = {{"a page that takes ink", false, writable, true},
                 {"while busy", true, writable, false},
                 {"on a locked layer", false, locked, false}};
    for (const auto& c : cases) {
        QList<QPointF> filled;
        // Constructing the contact is the whole action: no event is sent to it before the filled
        // points are checked. Being busy and having a page that cannot be written each prevent the
        // fill on their own.
        FillContact fill(FillContactView{.busy = [&] { return c.busy; }, .fillAt = [&](QPointF p) { filled.append(p); }},
                         ContactStart{.point = {30, 40}, .page = c.page});
        const QList<QPointF> expected = c.fills ? QList<QPointF>{{30, 40}} : QList<QPointF>{};
        EXPECT_EQ(filled, expected) << c.name;
    }

    QList<QPointF> opened;
    const ContactStart start{.point = {5, 6}, .page = writable};
    TextTapContact text([&](QPointF p) { opened.append(p); }, start);
    // The sign is flipped so that one list shows which contact made the call: (5, 6) comes from
    // the text contact and (-5, -6) from the sticky one.
    StickyContact sticky([&](QPointF p) { opened.append(-p); }, start);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(opened, (QList<QPointF>{{5, 6}, {-5, -6}}));
    // The rest of the contact does nothing more.
    for (Contact* contact : std::initializer_list<Contact*>{&text, &sticky}) {
        // Calls the contacts through the base type as a router would; a second opening would add a
        // third point to the list.
        contact->move(PointerSample{.point = {50, 60}});
        contact->up(PointerSample{.point = {50, 60}, .phase = series::PointerPhase::Up});
    }
    EXPECT_EQ(opened.size(), 2);
}

}  // namespace
