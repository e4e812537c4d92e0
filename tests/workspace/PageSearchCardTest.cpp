/*
 * Drives a live search card with synthetic mouse and keyboard input and checks what it shows and
 * which callbacks it fires. The fixture keeps a library with two nested folders in a temporary
 * directory and three notebooks in memory. show() hands these to a new card whose callbacks write
 * to the fixture's lists, and the tests read those lists next to the card's own accessors. Query
 * changes are checked at once, while the card slot and the end state of a drag are checked after
 * posted events have been drained.
 */
#include "workspace/PageSearchCard.h"

#include "design/NotesCards.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/TestSupport.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;

// Runs the target's handler before returning. The position is local to the target. The buttons
// argument is the state after the event, so a press or move passes LeftButton and a release passes
// NoButton.
void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

class PageSearchCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalStoreOptions options;
        const QString path = dir.path();
        options.supportFolder = [path] { return path; };
        library = std::make_unique<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
        waitFor(library->load());
        lessons = *waitFor(library->createFolderWithId(QStringLiteral("授業"), 0xFF85A99C, {}));
        sub = *waitFor(library->createFolderWithId(QStringLiteral("二年"), 0xFF85A99C, lessons));
        open = notebook(QStringLiteral("理科の実験"), 2);
        inFolderA = notebook(QStringLiteral("国語"), 3, lessons);
        inFolderB = notebook(QStringLiteral("数学"), 1, lessons);
    }
    void TearDown() override {
        // The card must go while the lists its callbacks write to still exist. Members are
        // destroyed in reverse order of declaration, so otherwise those declared after card would
        // be gone before it.
        card.reset();
        drainPostedEvents();
    }

    // Pages are blank, so in these tests a query can hit a notebook only through its title.
    static NotebookPtr notebook(const QString& title, int pages, const QString& folder = {}) {
        NotebookOptions options{.folder = folder};
        for (int i = 0; i < pages; ++i)
            options.pages.append(std::make_shared<NotePage>());
        return std::make_shared<Notebook>(title, std::move(options));
    }

    // Replaces the current card, so references from an earlier call dangle. The new card is
    // constructed before the assignment destroys the old one, so two exist for a moment. An empty
    // notebooks list selects the three defaults.
    PageSearchCard& show(std::optional<DockAxis> axis = std::nullopt, QList<NotebookPtr> notebooks = {}) {
        PageSearchCardOptions inputs;
        inputs.notebooks = notebooks.isEmpty() ? QList<NotebookPtr>{open, inFolderA, inFolderB} : notebooks;
        inputs.library = library.get();
        inputs.open = [this](const PageSearchHit& hit) { opened.append(hit); };
        inputs.close = [this] { ++closed; };
        inputs.dragging = [this](bool on) { draggingReports.append(on); };
        inputs.dragPosition = [this](QPointF at) { positions.append(at); };
        inputs.drop = [this](const PageSearchHit& hit) { dropped.append(hit); };
        inputs.splitAxis = axis;
        card = std::make_unique<PageSearchCard>(std::move(inputs));
        card->resize(460, 520);
        card->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        return *card;
    }

    QTemporaryDir dir;
    std::unique_ptr<Library> library;
    QString lessons, sub;
    NotebookPtr open, inFolderA, inFolderB;
    std::unique_ptr<PageSearchCard> card;
    QList<PageSearchHit> opened, dropped;
    QList<bool> draggingReports;
    QList<QPointF> positions;
    int closed = 0;
};

TEST_F(PageSearchCardTest, WithoutResultsALineSaysWhy) {
    PageSearchCard& c = show();
    EXPECT_TRUE(c.field()->hasFocus());
    // Spaces alone count as no query and get the same line as an empty field; kNoHits needs a real
    // term that matches nothing.
    const QList<std::pair<QString, QString>> cases{{QString(), PageSearchCard::kEnterText},
                                                   {QStringLiteral("   "), PageSearchCard::kEnterText},
                                                   {QStringLiteral("見つからない"), PageSearchCard::kNoHits}};
    for (const auto& [query, line] : cases) {
        c.field()->setText(query);
        EXPECT_TRUE(c.emptyLine()->isVisible());
        EXPECT_EQ(c.emptyLine()->text(), line);
        EXPECT_FALSE(c.scrollArea()->isVisible());
    }
}

TEST_F(PageSearchCardTest, HitsShowAsTilesTheOpenNoteFirst) {
    PageSearchCard& c = show();
    // Only the title 理科の実験 contains this letter, and a title match hits each page of the notebook,
    // so its two pages give two tiles.
    c.field()->insert(QStringLiteral("の"));
    ASSERT_EQ(c.results().pages.size(), 2);
    ASSERT_EQ(c.grid()->itemCount(), 2);
    EXPECT_EQ(c.grid()->tile(0)->objectName(), QStringLiteral("search-note-") + open->id() + QStringLiteral("-0"));
    EXPECT_EQ(c.grid()->tile(0)->detailLine(), QStringLiteral("1ページ"));
    c.field()->setText(QStringLiteral("国語"));
    ASSERT_EQ(c.grid()->itemCount(), 3);
    // Page index 2 is shown as page 3. The folder title stands in front because this notebook lies
    // in lessons; open has no folder and shows its page alone.
    EXPECT_EQ(c.grid()->tile(2)->detailLine(), QStringLiteral("授業 · 3ページ"));
}

TEST_F(PageSearchCardTest, AnOpenFolderListsItsContentUntilTheNextLetter) {
    PageSearchCard& c = show();
    c.field()->setText(QStringLiteral("授業"));
    ASSERT_EQ(c.results().folders, QStringList{lessons});
    PageSearchTile* folder = c.grid()->tile(0);
    ASSERT_TRUE(folder && folder->isFolder());
    EXPECT_EQ(folder->objectName(), QStringLiteral("search-folder-") + lessons);
    QTest::mouseClick(folder, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(c.openFolder(), std::optional<QString>(lessons));
    EXPECT_TRUE(c.backRow()->isVisible());
    // The listing holds direct subfolders and one hit per notebook at its first page, so the three
    // pages of inFolderA give a single hit.
    EXPECT_EQ(c.results().folders, QStringList{sub});
    ASSERT_EQ(c.results().pages.size(), 2);
    EXPECT_EQ(c.results().pages[0], (PageSearchHit{inFolderA, 0}));
    EXPECT_EQ(c.results().pages[1], (PageSearchHit{inFolderB, 0}));
    EXPECT_TRUE(c.grid()->tile(0)->isFolder());
    // The back row returns to the query's results, not to the parent folder.
    QTest::mouseClick(c.backRow(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(c.openFolder());
    EXPECT_EQ(c.results().folders, QStringList{lessons});
    // Typing leaves an open folder.
    c.openFolderKey(lessons);
    QTest::keyClicks(c.field(), QStringLiteral("x"));
    EXPECT_FALSE(c.openFolder());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PageSearchCardTest, ATapOpensAndASlideOfNinePixelsDoesNot) {
    PageSearchCard& c = show();
    c.field()->setText(QStringLiteral("理科"));
    PageSearchTile* tile = c.grid()->tile(1);
    ASSERT_TRUE(tile);
    // Release and press are 29 - 20 = 9 pixels apart, which makes this a slide. The click below
    // shows that the same tile still takes a tap afterwards.
    send(tile, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton);
    send(tile, QEvent::MouseMove, QPointF(29, 20), Qt::LeftButton);
    send(tile, QEvent::MouseButtonRelease, QPointF(29, 20), Qt::NoButton);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (PageSearchHit{open, 1}));
}

TEST_F(PageSearchCardTest, OnlyWithASplitAxisALongPressDragsAHitOut) {
    struct Case {
        std::optional<DockAxis> axis;
        QString help;
    };
    const QList<Case> cases{{std::nullopt, PageSearchCard::kHelp},
                            {DockAxis::Horizontal, PageSearchCard::kHelp + u'\n' + PageSearchCard::kHelpHorizontal},
                            {DockAxis::Vertical, PageSearchCard::kHelp + u'\n' + PageSearchCard::kHelpVertical}};
    for (const Case& c : cases) {
        // These lists outlive each card, so reports from the case before must go.
        draggingReports.clear();
        dropped.clear();
        positions.clear();
        PageSearchCard& shown = show(c.axis);
        EXPECT_EQ(shown.helpLine()->text(), c.help);
        shown.field()->setText(QStringLiteral("理科"));
        PageSearchTile* tile = shown.grid()->tile(0);
        ASSERT_TRUE(tile);
        send(tile, QEvent::MouseButtonPress, QPointF(30, 30), Qt::LeftButton);
        tile->longPress();
        EXPECT_EQ(shown.dragging(), c.axis.has_value());
        if (!c.axis) {
            EXPECT_TRUE(draggingReports.isEmpty());
            send(tile, QEvent::MouseButtonRelease, QPointF(30, 30), Qt::NoButton);
            EXPECT_EQ(opened.size(), 1) << "a press without a drag is still a tap";
            opened.clear();
            continue;
        }
        EXPECT_EQ(draggingReports, QList<bool>{true});
        EXPECT_FALSE(shown.field()->hasFocus());
        // Transparent and deaf while the drag runs.
        EXPECT_TRUE(shown.testAttribute(Qt::WA_TransparentForMouseEvents));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(shown.findChild<QGraphicsOpacityEffect*>());
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->opacity(), 0);
        ASSERT_TRUE(shown.dragImage());
        EXPECT_EQ(shown.dragImage()->size(), PageSearchCard::kDragImageSize);
        // send() addresses the tile itself, so the move arrives although the card is transparent
        // for the mouse.
        send(tile, QEvent::MouseMove, QPointF(300, 60), Qt::LeftButton);
        ASSERT_FALSE(positions.isEmpty());
        EXPECT_EQ(positions.last(), QPointF(tile->mapToGlobal(QPointF(300, 60))));
        send(tile, QEvent::MouseButtonRelease, QPointF(300, 60), Qt::NoButton);
        EXPECT_EQ(dropped, QList<PageSearchHit>{(PageSearchHit{open, 0})});
        EXPECT_EQ(draggingReports, (QList<bool>{true, false}));
        EXPECT_TRUE(opened.isEmpty()) << "the release that ends a drag is no tap";
        // The drop is reported during the release itself, but the card's own drag state is checked
        // after the queued events have run.
        drainPostedEvents();
        EXPECT_FALSE(shown.dragging());
        EXPECT_FALSE(shown.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(PageSearchCardTest, TheCardHoldsTheOneCardSlotAfterItsFirstFrame) {
    PageSearchCard& c = show();
    drainPostedEvents();
    EXPECT_TRUE(NotesCards::holds(&c));
    int other = 0;
    // An owner is just an address, so a local int can claim the slot. The claim calls the previous
    // holder's close callback, which here only counts and leaves the card alive.
    NotesCards::claim(&other, [] {});
    EXPECT_EQ(closed, 1);
    NotesCards::release(&other);
    show();
    drainPostedEvents();
    const PageSearchCard* held = card.get();
    EXPECT_TRUE(NotesCards::holds(held));
    // After the reset, held is a dangling pointer and serves only as a key for the lookup; it must
    // not be dereferenced.
    card.reset();
    EXPECT_FALSE(NotesCards::holds(held));
}

TEST_F(PageSearchCardTest, TilesAreBuiltAsTheyScrollIntoView) {
    QList<NotebookPtr> many;
    for (int i = 0; i < 100; ++i)
        many.append(notebook(QStringLiteral("ノート%1").arg(i), 2));
    PageSearchCard& c = show(std::nullopt, many);
    c.field()->setText(QStringLiteral("ノート"));
    ASSERT_EQ(c.grid()->itemCount(), 200);
    EXPECT_LT(c.grid()->builtCount(), 20);
    c.scrollArea()->verticalScrollBar()->setValue(c.scrollArea()->verticalScrollBar()->maximum());
    // The built tiles follow the scroll position without an event loop run in between. tile()
    // gives null for an item that isn't built, so a tile pointer must not be kept across
    // scrolling.
    EXPECT_TRUE(c.grid()->tile(199));
    EXPECT_FALSE(c.grid()->tile(0));
    EXPECT_LT(c.grid()->builtCount(), 20);
}

}  // namespace
}  // namespace notes
