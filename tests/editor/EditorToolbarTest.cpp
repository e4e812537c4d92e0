// The editor's footer toolbar: its cells, the tool it marks, the scrub across the tool
// cells, the pen cell's rule, the left hand, the add-page cell while busy, the photo cell
// and the recording mark.

#include "EditorInputFixture.h"
#include "editor/EditorComments.h"
#include "editor/EditorPhotos.h"
#include "editor/EditorRecording.h"
#include "editor/FooterToolTrack.h"
#include "editor/FooterToolbar.h"

#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "design/GlassButton.h"

#include "engine/Futures.h"
#include "model/NoteText.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

using series::HapticKind;
using series::SeriesHaptics;
using series::testing::PointerScript;

class EditorToolbarTest : public EditorInputFixture {
protected:
    void TearDown() override {
        EditorScreenState::pageCreationSheet = {};
        EditorPhotos::setPickerForTesting({});
        delete bar;
        EditorInputFixture::TearDown();
    }

    // The welcome notebook in the editor with its toolbar at the bottom of the window.
    FooterToolbar& build() {
        open();
        bar = static_cast<FooterToolbar*>(editor().toolbar(window.get()));
        const QSize size = bar->sizeHint();
        bar->setGeometry((window->width() - size.width()) / 2, window->height() - size.height() - 1, size.width(),
                         size.height());
        bar->show();
        return *bar;
    }

    FooterToolTrack& track() { return *bar->track(); }

    // The centre of an item's cell in the tool group's coordinates (tool cells) or the
    // track's (others).
    QPointF cellCentre(int index) {
        QWidget* item = track().items()[index];
        return QRectF(item->geometry()).center();
    }

    testing_support::HapticsCounterReset haptics;
    FooterToolbar* bar = nullptr;
};

// A session that says it records.
class RecordingNow final : public EditorRecording {
public:
    bool recording() const override { return on; }
    std::optional<QString> recordingId() const override { return std::nullopt; }
    std::optional<qint64> elapsedMs() const override { return std::nullopt; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    QFuture<bool> finish() override { return QtFuture::makeReadyFuture(true); }
    void dispose() override {}
    bool on = true;
};

TEST_F(EditorToolbarTest, ThirteenCellsInAGlassCapsule) {
    FooterToolbar& toolbar = build();
    // Without a page sheet, study sites, recording or coach only the tool, insert, writing
    // tools, comment, photo and layers cells are shown: 9 x 48 + 8.
    EXPECT_EQ(toolbar.size(), QSize(440, 52));
    EXPECT_EQ(track().items().size(), 13);
    EXPECT_EQ(track().size(), QSize(9 * 48, 48));
    EXPECT_TRUE(toolbar.findChild<QWidget*>(QStringLiteral("footer-glass")));
    EXPECT_TRUE(toolbar.findChild<QWidget*>(QStringLiteral("footer-tool-scroll")));
    QStringList labels;
    for (FooterToolButton* button : toolbar.toolButtons())
        labels << button->accessibleName();
    // The cells of the features not there are made only when their features come.
    for (GlassButton* button : toolbar.actionButtons())
        labels << (button ? button->accessibleName() : QString());
    EXPECT_EQ(labels, (QStringList{u"ペン"_qs, u"テキスト"_qs, u"投げ縄・選択移動"_qs, u"移動・拡大"_qs,
                                   u"直線・付箋・図形"_qs, u"書くための道具"_qs, u"オブジェクトにコメント"_qs,
                                   QString(), u"写真・カメラ"_qs, QString(), QString(), u"レイヤー"_qs, QString()}));
    // The anchors of the menus and panels the shown cells open.
    for (const char* key : {"select-tool", "insert-tools", "writing-aids", "comment-add", "photo", "layers"})
        EXPECT_TRUE(editor().chromeState().chromeKeys().value(QString::fromLatin1(key))) << key;
    for (const char* key : {"study-web", "recording"})
        EXPECT_FALSE(editor().chromeState().chromeKeys().value(QString::fromLatin1(key))) << key;
    // The features not there have no action: their cells are hidden and take no room, the
    // photo cell closing up after the writing tools cell.
    const QStringList acting{u"直線・付箋・図形"_qs, u"書くための道具"_qs, u"オブジェクトにコメント"_qs, u"写真・カメラ"_qs,
                             u"レイヤー"_qs};
    for (GlassButton* button : toolbar.actionButtons())
        if (button) {
            EXPECT_EQ(bool(button->options().onPressed), acting.contains(button->accessibleName()))
                << button->accessibleName().toStdString();
        }
    const QList<bool> shown{true, true, true, true, true, true, true, false, true, false, false, true, false};
    EXPECT_EQ(track().config().itemEnabled, shown);
    EXPECT_EQ(track().config().itemShown, shown);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(track().items()[i] && track().items()[i]->isVisible(), shown[i]) << i;
    EXPECT_EQ(track().items()[8]->mapTo(&track(), QPoint()).x() / 48, 7);
}

// Per set of features: the cells shown, each with its action; the toolbar is the shown
// cells x 48 + 8 wide. A cell whose feature is there but unavailable for the moment
// (the add-page cell while busy) stays shown, disabled.
TEST_F(EditorToolbarTest, EveryShownCellActsAndTheCellsOfMissingFeaturesAreHidden) {
    struct Case {
        const char* name;
        bool pageSheet;
        bool recording;
        QStringList shown;
    };
    const QStringList always{u"直線・付箋・図形"_qs, u"書くための道具"_qs, u"オブジェクトにコメント"_qs, u"写真・カメラ"_qs,
                             u"レイヤー"_qs};
    // With the page sheet and recording: eleven cells, 536 wide.
    const Case cases[] = {
        {"none", false, false, always},
        {"page sheet", true, false,
         {u"直線・付箋・図形"_qs, u"書くための道具"_qs, u"オブジェクトにコメント"_qs, u"新しいページを追加"_qs,
          u"写真・カメラ"_qs, u"レイヤー"_qs}},
        {"page sheet and recording", true, true,
         {u"直線・付箋・図形"_qs, u"書くための道具"_qs, u"オブジェクトにコメント"_qs, u"新しいページを追加"_qs,
          u"写真・カメラ"_qs, u"録音・文字起こし"_qs, u"レイヤー"_qs}},
    };
    // The cells come and go with their features in the toolbar already shown.
    FooterToolbar& toolbar = build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScreenState::pageCreationSheet = {};
        if (c.pageSheet)
            EditorScreenState::pageCreationSheet = [](QWidget*, NotePagePtr) {
                return engine::readyFuture(std::optional<PageCreationResult>());
            };
        if (c.recording)
            editor().setRecordingSessionForTesting(std::make_unique<RecordingNow>());
        editor().setState();
        QStringList shown;
        for (int i = 0; i < FooterToolbar::kCellCount; ++i) {
            QWidget* item = track().items()[i];
            if (!item || !item->isVisible())
                continue;
            if (i < FooterToolTrack::kToolCells)
                continue;
            GlassButton* button = toolbar.actionButtons()[i - FooterToolTrack::kToolCells];
            shown << button->accessibleName();
            EXPECT_TRUE(button->options().onPressed) << button->accessibleName().toStdString();
        }
        EXPECT_EQ(shown, c.shown);
        const int cells = FooterToolTrack::kToolCells + int(c.shown.size());
        EXPECT_EQ(toolbar.shownCellCount(), cells);
        EXPECT_EQ(toolbar.sizeHint(), QSize(cells * 48 + 8, 52));
        EXPECT_EQ(track().width(), cells * 48);
        if (c.pageSheet) {
            editor().setState([&] { editor().setBusy(true); });
            EXPECT_TRUE(track().items()[7]->isVisible()) << "busy disables the add-page cell, it stays";
            EXPECT_FALSE(track().config().itemEnabled[7]);
            EXPECT_EQ(toolbar.shownCellCount(), cells);
            editor().setState([&] { editor().setBusy(false); });
        }
        editor().setRecordingSessionForTesting(nullptr);
    }
    EditorScreenState::pageCreationSheet = {};
    editor().setState();
    EXPECT_EQ(toolbar.sizeHint(), QSize(440, 52));
}

TEST_F(EditorToolbarTest, IndicatorOffsetAndSelectedCellPerTool) {
    build();
    struct Case {
        Tool tool;
        double offset;
        int selected;
    };
    const Case cases[] = {
        {Tool::pen, 2, 0},      {Tool::marker, 2, 0},   {Tool::cover, 2, 0},  {Tool::eraser, 2, 0},
        {Tool::text, 50, 1},    {Tool::select, 98, 2},  {Tool::hand, 146, 3}, {Tool::line, -46, 4},
        {Tool::sticky, -46, 4}, {Tool::fill, -46, 4},
    };
    for (const Case& c : cases) {
        editor().setState([&] { editor().tools().setTool(c.tool); });
        EXPECT_EQ(editor().toolbarIndicatorOffset(), c.offset) << toolName(c.tool).toStdString();
        EXPECT_EQ(track().config().selectedIndex, c.selected) << toolName(c.tool).toStdString();
    }
    // Since the line tool the disc stays on the cell of the tool before it: hand.
    EXPECT_EQ(track().shownIndex(), 3);
    // From the fill tool a scrub onto any tool cell chooses it, the hand cell included.
    track().scrub(3 * 48 + 10);
    EXPECT_EQ(editor().tools().tool(), Tool::hand);
    track().release();
    editor().setState([&] { editor().tools().setTool(Tool::line); });
    track().scrub(10);
    EXPECT_EQ(editor().tools().tool(), Tool::pen);
    track().release();
}

TEST_F(EditorToolbarTest, DragFromThePenCellToTheHandCellChoosesEachToolOnce) {
    build();
    ASSERT_EQ(editor().tools().tool(), Tool::pen);
    QList<Tool> chosen;
    QObject::connect(&editor(), &EditorScreenState::rebuilt, bar, [&] {
        if (chosen.isEmpty() || chosen.last() != editor().tools().tool())
            chosen << editor().tools().tool();
    });
    PointerScript script(track().toolGroup(), PointerScript::Route::Window);
    const double y = 24;
    script.touchDown(1, QPointF(20, y));
    for (double x = 30; x <= 180; x += 6)
        script.touchMove(1, QPointF(x, y));
    script.touchUp(1, QPointF(180, y));
    EXPECT_EQ(chosen, (QList<Tool>{Tool::text, Tool::select, Tool::hand}));
    // The pen cell clicks when first entered (its tool is current), then one per choice.
    EXPECT_EQ(SeriesHaptics::count(HapticKind::SelectionClick), 4);
    EXPECT_EQ(track().shownIndex(), 3);
    EXPECT_FALSE(track().pressPointer());
}

TEST_F(EditorToolbarTest, ThePenCellFollowsThePenKind) {
    FooterToolbar& toolbar = build();
    editor().setState([&] {
        editor().tools().setTool(Tool::hand);
        editor().tools().setPenKind(PenKind::marker);
    });
    PointerScript script(track().toolGroup(), PointerScript::Route::Window);
    script.tap(PointerScript::Kind::Mouse, cellCentre(0));
    EXPECT_EQ(editor().tools().tool(), Tool::marker);
    EXPECT_EQ(track().shownIndex(), 0) << "the disc rests on the pen cell";
    EXPECT_FALSE(toolbar.toolButtons()[0]->selected()) << "the pen cell is marked only for the pen";

    editor().setState([&] { editor().tools().setPenKind(PenKind::cover); });
    EXPECT_EQ(editor().penCellTool(), Tool::cover);
    editor().setState([&] { editor().tools().setPenKind(PenKind::fountain); });
    script.tap(PointerScript::Kind::Mouse, cellCentre(0));
    EXPECT_EQ(editor().tools().tool(), Tool::pen);
    EXPECT_TRUE(toolbar.toolButtons()[0]->selected());
    EXPECT_TRUE(toolbar.toolButtons()[0]->property(series::SeriesAccessibleButton::checkedProperty).toBool())
        << "announced as the checked cell";

    // The other tool cells choose their tools.
    script.tap(PointerScript::Kind::Mouse, cellCentre(1));
    EXPECT_EQ(editor().tools().tool(), Tool::text);
    EXPECT_TRUE(toolbar.toolButtons()[1]->selected());
    script.tap(PointerScript::Kind::Mouse, cellCentre(3));
    EXPECT_EQ(editor().tools().tool(), Tool::hand);
}

TEST_F(EditorToolbarTest, ALeftHandMirrorsCellsDiscAndScroll) {
    NotesAppearance::instance().handedness = u"left"_qs;
    FooterToolbar& toolbar = build();
    EXPECT_EQ(editor().writingDirection(), Qt::RightToLeft);
    EXPECT_EQ(track().config().textDirection, Qt::RightToLeft);
    EXPECT_TRUE(toolbar.scrollView()->reversed());
    // The pen cell is the rightmost; the last shown cell (layers) the leftmost.
    const QWidget* pen = toolbar.toolButtons()[0];
    const QWidget* layers = track().items()[11];
    EXPECT_EQ(pen->mapTo(&track(), QPoint()).x(), 8 * 48);
    EXPECT_EQ(layers->mapTo(&track(), QPoint()).x() / 48, 0);
    EXPECT_EQ(track().discCentre(), QPointF(8 * 48 + 24, 24));

    // A scrub from the pen cell leftward chooses text, select and hand.
    QList<Tool> chosen;
    QObject::connect(&editor(), &EditorScreenState::rebuilt, bar, [&] {
        if (chosen.isEmpty() || chosen.last() != editor().tools().tool())
            chosen << editor().tools().tool();
    });
    PointerScript script(track().toolGroup(), PointerScript::Route::Window);
    script.touchDown(1, QPointF(180, 24));
    for (double x = 170; x >= 10; x -= 6)
        script.touchMove(1, QPointF(x, 24));
    script.touchUp(1, QPointF(10, 24));
    EXPECT_EQ(chosen, (QList<Tool>{Tool::text, Tool::select, Tool::hand}));
    EXPECT_EQ(track().discCentre(), QPointF(5 * 48 + 24, 24));

    // Back to the right hand: the cells run left to right again.
    NotesAppearance::instance().handedness = u"right"_qs;
    Q_EMIT NotesAppearance::instance().changed();
    EXPECT_EQ(pen->mapTo(&track(), QPoint()).x(), 0);
    EXPECT_FALSE(toolbar.scrollView()->reversed());
}

TEST_F(EditorToolbarTest, TheAddPageCellIsDisabledWhileBusy) {
    int sheets = 0;
    EditorScreenState::pageCreationSheet = [&](QWidget*, NotePagePtr) {
        ++sheets;
        return engine::readyFuture(std::optional<PageCreationResult>());
    };
    FooterToolbar& toolbar = build();
    GlassButton* addPage = toolbar.actionButtons()[3];
    ASSERT_EQ(addPage->accessibleName(), u"新しいページを追加"_qs);
    EXPECT_TRUE(addPage->options().onPressed);
    EXPECT_TRUE(track().config().itemEnabled[7]);

    editor().setState([&] { editor().setBusy(true); });
    EXPECT_FALSE(addPage->options().onPressed);
    EXPECT_FALSE(track().config().itemEnabled[7]);
    EXPECT_TRUE(track().config().itemEnabled[0]) << "the tool cells stay enabled";

    // Not busy again: the tap ends a pending comment placement, then opens the sheet.
    editor().setState([&] {
        editor().setBusy(false);
        editor().comments().setPlacing(true);
    });
    ASSERT_TRUE(addPage->options().onPressed);
    addPage->options().onPressed();
    EXPECT_EQ(sheets, 1);
    EXPECT_FALSE(editor().comments().placingComment());
}

// The photo cell runs the photo insertion: the picked picture lands on the page, selected.
TEST_F(EditorToolbarTest, ThePhotoCellInsertsThePickedPhoto) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    int picks = 0;
    EditorPhotos::setPickerForTesting([&](QWidget*) {
        ++picks;
        return engine::readyFuture<std::optional<QByteArray>>(bytes);
    });
    FooterToolbar& toolbar = build();
    GlassButton* photo = toolbar.actionButtons()[4];
    ASSERT_EQ(photo->accessibleName(), u"写真・カメラ"_qs);
    ASSERT_TRUE(photo->options().onPressed);
    const qsizetype before = editor().page()->texts.size();
    photo->options().onPressed();
    EXPECT_EQ(picks, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!editor().busy(), 20000);
    ASSERT_EQ(editor().page()->texts.size(), before + 1);
    const NoteTextPtr placed = editor().page()->texts.last();
    EXPECT_TRUE(placed->isPhoto());
    EXPECT_TRUE(editor().selection().selectedTexts().contains(placed));
}

TEST_F(EditorToolbarTest, TheRecordingCellShowsTheRedDotWhileRecording) {
    FooterToolbar& toolbar = build();
    EXPECT_FALSE(toolbar.findChild<QWidget*>(QStringLiteral("recording-red-dot")))
        << "without recording the recording cell is not made";
    auto session = std::make_unique<RecordingNow>();
    RecordingNow* recording = session.get();
    editor().setRecordingSessionForTesting(std::move(session));
    editor().setState();
    QWidget* dot = toolbar.findChild<QWidget*>(QStringLiteral("recording-red-dot"));
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->isVisible());
    EXPECT_EQ(dot->size(), QSize(8, 8));
    // 3 px outside the top right corner of the 24-pixel icon in the middle of the cell.
    EXPECT_EQ(dot->geometry().topRight(), QPoint(36 + 3 - 1, 12 - 3));
    recording->on = false;
    editor().setState();
    EXPECT_FALSE(dot->isVisible());
}

TEST_F(EditorToolbarTest, APhoneToolbarIs48HighAndScrollsWhenNarrow) {
    window->resize(480, 900);
    // With the add-page cell: ten cells, 488 wide.
    EditorScreenState::pageCreationSheet = [](QWidget*, NotePagePtr) {
        return engine::readyFuture(std::optional<PageCreationResult>());
    };
    FooterToolbar& toolbar = build();
    EXPECT_TRUE(toolbar.phone());
    EXPECT_EQ(toolbar.sizeHint(), QSize(488, 48));
    toolbar.resize(240, 48);
    FooterScrollView* scroll = toolbar.scrollView();
    EXPECT_EQ(scroll->maxOffset(), 488 - 240);
    EXPECT_EQ(scroll->content()->x(), 0);
    // A finger dragged left over the action cells scrolls the row; a mouse drag does not.
    PointerScript script(scroll->viewport(), PointerScript::Route::Window);
    script.drag(PointerScript::Kind::Mouse, QPointF(230, 24), QPointF(130, 24), 10, 100);
    EXPECT_EQ(scroll->offset(), 0);
    script.drag(PointerScript::Kind::Touch, QPointF(230, 24), QPointF(130, 24), 10, 100);
    EXPECT_GT(scroll->offset(), 60);
    EXPECT_LE(scroll->offset(), 100);
    scroll->setOffset(1000);
    EXPECT_EQ(scroll->offset(), 488 - 240);
    EXPECT_EQ(scroll->content()->x(), -(488 - 240));

    // A left hand starts the row at its right end, where the pen cell is.
    NotesAppearance::instance().handedness = u"left"_qs;
    Q_EMIT NotesAppearance::instance().changed();
    EXPECT_EQ(scroll->offset(), 0);
    EXPECT_EQ(scroll->content()->x(), -(488 - 240));
}

}  // namespace
}  // namespace notes::testing
