/*
 * Checks the library's note card, the entries of its menu and the metadata snapshot used for
 * undoing note changes, against notebooks built in memory. The card tests construct a card from an
 * options struct, then read what it exposes or look up child widgets by object names that end in
 * the notebook's id. The menu tests pass a notebook, at times with platform options, to free
 * functions and flatten the returned choices to plain texts, so that one expectation pins content
 * and order together. The snapshot test records a notebook, changes the live object and puts the
 * recorded values back. No fixture is shared between the tests.
 */
#include "library/LibraryNoteCard.h"
#include "library/LibraryNoteMenu.h"
#include "library/NoteMetadataSnapshot.h"

#include "design/NotesIcon.h"
#include "design/NotesMenu.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Call sites name just the options a test depends on; the rest keep the defaults of
// NotebookOptions.
NotebookPtr notebook(const QString& title, NotebookOptions options = {}) {
    return std::make_shared<Notebook>(title, std::move(options));
}

QStringList labels(const QList<series::SeriesChoiceOption>& options) {
    QStringList texts;
    for (const auto& option : options)
        texts << option.label.text();
    return texts;
}

QStringList values(const QList<series::SeriesChoiceOption>& options) {
    QStringList texts;
    for (const auto& option : options)
        texts << option.value.toString();
    return texts;
}

}  // namespace

// The card cases fit width / 180 held between 0.52 and 1.0: 126 gives 0.7, 90 would give 0.5 and
// is raised to 0.52, and 400 is cut to 1.0. Zero width lands on the lower bound, and the list
// layout stays at 1.0 even at width 90.
TEST(LibraryNoteCard, ScalesWithItsWidthInTheCardLayoutOnly) {
    struct Case {
        double width;
        bool list;
        double scale;
    };
    for (const Case& c : {Case{90, false, 0.52}, Case{400, false, 1.0}, Case{126, false, 0.7},
                          Case{0, false, 0.52}, Case{90, true, 1.0}}) {
        EXPECT_DOUBLE_EQ(LibraryNoteCard::scaleFor(c.width, c.list), c.scale) << c.width << " " << c.list;
    }
    // The card is not shown here, and Qt holds back the resize event of a hidden widget, so
    // scale() has to be right without waiting for one.
    auto book = notebook(QStringLiteral("数学"));
    LibraryNoteCard card({.notebook = book});
    card.resize(90, 140);
    EXPECT_DOUBLE_EQ(card.scale(), 0.52);
    card.resize(400, 480);
    EXPECT_DOUBLE_EQ(card.scale(), 1.0);
}

// A trashed notebook without a stamp counts as freshly trashed and shows 30 days; one stamped 31
// days ago would be at minus one and is held at 0.
TEST(LibraryNoteCard, CountsDownTheTrashFromThirtyToZero) {
    const LocalDateTime now = LocalDateTime::now();
    auto unstamped = notebook(QStringLiteral("a"), {.deleted = true});
    // The LL suffix makes the product 64 bits wide: 31 days are about 2.68 trillion microseconds,
    // far beyond a 32-bit int.
    auto expired = notebook(QStringLiteral("b"), {.deleted = true, .trashedAt = now.addMicroseconds(-31LL * 86400 * 1000000)});
    auto kept = notebook(QStringLiteral("c"));
    for (bool list : {false, true}) {
        LibraryNoteCard a({.notebook = unstamped, .listLayout = list, .trashDaysRemaining = unstamped->trashDaysRemaining(now)});
        EXPECT_EQ(a.countdownText(), QStringLiteral("削除まで\nあと30日"));
        EXPECT_NE(a.findChild<QWidget*>(QStringLiteral("trash-countdown-") + unstamped->id()), nullptr);
        LibraryNoteCard b({.notebook = expired, .listLayout = list, .trashDaysRemaining = expired->trashDaysRemaining(now)});
        EXPECT_EQ(b.countdownText(), QStringLiteral("削除まで\nあと0日"));
        // Without trashDaysRemaining there is neither a text nor a countdown widget, in either
        // layout.
        LibraryNoteCard c({.notebook = kept, .listLayout = list});
        EXPECT_TRUE(c.countdownText().isEmpty());
        EXPECT_EQ(c.findChild<QWidget*>(QStringLiteral("trash-countdown-") + kept->id()), nullptr);
    }
}

TEST(LibraryNoteCard, ShowsPageCountAndFolderAndCarriesStableKeys) {
    auto book = notebook(QStringLiteral("英語"), {.folder = QStringLiteral("f1"), .favorite = true});
    LibraryNoteCard card({.notebook = book, .folderTitle = QStringLiteral("学校"), .menuKey = QStringLiteral("anchor-1")});
    const QString id = book->id();
    for (const QString& key : {QStringLiteral("cover-"), QStringLiteral("note-metadata-"),
                               QStringLiteral("favorite-background-"), QStringLiteral("favorite-action-")})
        EXPECT_NE(card.findChild<QWidget*>(key + id), nullptr) << key.toStdString();
    EXPECT_EQ(card.menuButton()->objectName(), QStringLiteral("anchor-1"));
    EXPECT_EQ(card.favoriteColor(), LibraryNoteCard::kFavoriteGold);
    EXPECT_EQ(card.favoriteTooltip(), QStringLiteral("お気に入りを解除"));

    // A feedback card given the same menuKey must name its button differently, or a lookup by that
    // name could find the wrong one of the two.
    LibraryNoteCard feedback({.notebook = book, .feedback = true, .menuKey = QStringLiteral("anchor-1")});
    EXPECT_NE(feedback.menuButton()->objectName(), QStringLiteral("anchor-1"));

    // The notebook is still a favourite here, so the missing gold shows that an active selection
    // takes precedence over the favourite state.
    LibraryNoteCard selecting({.notebook = book, .selectionActive = true});
    EXPECT_NE(selecting.favoriteColor(), LibraryNoteCard::kFavoriteGold);
    EXPECT_EQ(selecting.favoriteTooltip(), QStringLiteral("ノートを選択"));
}

TEST(LibraryNoteCard, TapAndStarCallTheirActions) {
    auto book = notebook(QStringLiteral("x"));
    int taps = 0, stars = 0;
    LibraryNoteCard card({.notebook = book, .onTap = [&] { ++taps; }, .onFavorite = [&] { ++stars; }});
    card.resize(180, 240);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(90, 100));
    EXPECT_EQ(taps, 1);
    auto* star = qobject_cast<QAbstractButton*>(card.favoriteButton());
    ASSERT_NE(star, nullptr);
    // The star has to consume its own click; if the click also reached the card around it, taps
    // would be 2.
    QTest::mouseClick(star, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(stars, 1);
    EXPECT_EQ(taps, 1);
}

TEST(LibraryNoteMenu, OffersEntriesByNotebookAndPlatform) {
    auto plain = notebook(QStringLiteral("a"));
    EXPECT_EQ(labels(libraryNoteChoices(*plain)),
              (QStringList{QStringLiteral("文章を入力"), QStringLiteral("整理・編集"), QStringLiteral("共有・書き出し"),
                           QStringLiteral("同期"), QStringLiteral("ゴミ箱へ移動")}));

    // Being in the trash outweighs being hidden: just two entries remain. Restoring carries the
    // value "trash", the same one that moves a notebook there, so the action works as a toggle.
    auto trashed = notebook(QStringLiteral("b"), {.hidden = true, .deleted = true});
    EXPECT_EQ(labels(libraryNoteChoices(*trashed)), (QStringList{QStringLiteral("復元する"), QStringLiteral("今すぐ削除")}));
    EXPECT_EQ(values(libraryNoteChoices(*trashed)), (QStringList{QStringLiteral("trash"), QStringLiteral("purge")}));

    // A hidden notebook loses the sync entry unless the platform options say that Drive sync is
    // supported.
    auto hidden = notebook(QStringLiteral("c"), {.hidden = true});
    EXPECT_FALSE(values(libraryNoteChoices(*hidden)).contains(QStringLiteral("sync")));
    EXPECT_TRUE(values(libraryNoteChoices(*hidden, {.driveSyncSupported = true})).contains(QStringLiteral("sync")));
    EXPECT_FALSE(values(libraryNoteChoices(*plain, {.keyboardWriting = false})).contains(QStringLiteral("keyboard")));
}

TEST(LibraryNoteMenu, SubmenusFollowTheNotebooksState) {
    auto plain = notebook(QStringLiteral("a"));
    auto marked = notebook(QStringLiteral("b"), {.favorite = true, .hidden = true});
    EXPECT_EQ(labels(*libraryNoteSubmenu(*plain, QStringLiteral("manage"))),
              (QStringList{QStringLiteral("名前を変更"), QStringLiteral("ライブラリへ移動"), QStringLiteral("お気に入り"),
                           QStringLiteral("非表示にする")}));
    // mid(2) skips the rename and move entries, which the list above already pins, and leaves the
    // two whose wording follows the notebook's flags.
    EXPECT_EQ(labels(*libraryNoteSubmenu(*marked, QStringLiteral("manage"))).mid(2),
              (QStringList{QStringLiteral("お気に入りを解除"), QStringLiteral("非表示を解除")}));
    EXPECT_EQ(values(*libraryNoteSubmenu(*plain, QStringLiteral("export"))),
              (QStringList{QStringLiteral("pdf"), QStringLiteral("cvleaf"), QStringLiteral("print")}));
    EXPECT_EQ(values(*libraryNoteSubmenu(*plain, QStringLiteral("sync"))), QStringList{QStringLiteral("drive")});
    // A value without a submenu yields nullopt, not an empty list, which lets a caller tell an
    // entry that acts directly from one that opens further choices.
    for (const char* value : {"keyboard", "trash", "purge", "name"})
        EXPECT_FALSE(libraryNoteSubmenu(*plain, QString::fromLatin1(value)).has_value()) << value;
}

TEST(NoteMetadataSnapshot, PutsEveryFieldBackAndStampsTheTrash) {
    auto book = notebook(QStringLiteral("old"), {.folder = QStringLiteral("f"), .coverStyle = QStringLiteral("grid")});
    const NoteMetadataSnapshot before = NoteMetadataSnapshot::of(*book);
    book->title = QStringLiteral("new");
    book->folder.clear();
    book->favorite = book->hidden = book->deleted = true;
    book->coverStyle.reset();
    book->coverColor = 0xFF112233;
    book->updated = book->updated.addMicroseconds(5000000);
    const LocalDateTime now = LocalDateTime::now();
    // The snapshot holds deleted as false while the notebook now has true. That difference is what
    // causes the stamp.
    before.stampTrash(*book, now);
    ASSERT_TRUE(book->trashedAt.has_value());
    EXPECT_EQ(*book->trashedAt, now);
    before.restore(*book);
    EXPECT_EQ(book->title, QStringLiteral("old"));
    EXPECT_EQ(book->folder, QStringLiteral("f"));
    EXPECT_FALSE(book->favorite || book->hidden || book->deleted);
    EXPECT_FALSE(book->trashedAt.has_value());
    EXPECT_EQ(book->coverStyle, QStringLiteral("grid"));
    EXPECT_FALSE(book->coverColor.has_value());
    EXPECT_EQ(book->updated, before.updated);

    // Restoring from the trash clears the stamp; an unchanged trash flag keeps it.
    auto trashed = notebook(QStringLiteral("t"), {.deleted = true, .trashedAt = now});
    const NoteMetadataSnapshot inTrash = NoteMetadataSnapshot::of(*trashed);
    // The time passed in is one microsecond later than the existing stamp, so overwriting it by
    // mistake would show up in the comparison.
    inTrash.stampTrash(*trashed, now.addMicroseconds(1));
    EXPECT_EQ(trashed->trashedAt, now);
    trashed->deleted = false;
    inTrash.stampTrash(*trashed, now);
    EXPECT_FALSE(trashed->trashedAt.has_value());
}
