// Photos inserted from the picker and from image drops: sizes, the notebook's media limit,
// pictures whose header is refused, and drops on other pages of the continuous view; and
// the insertion driven on the photos' view alone.

#include "EditorInputFixture.h"

#include "editor/EditorDocument.h"
#include "OnePageDocument.h"
#include "editor/EditorPhotos.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/NoteText.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

using namespace notes;

namespace {

// A picture of one colour, encoded into the buffer's own byte array. Tests that care about the
// stored or accepted format name it; the others take the lossless PNG.
QByteArray encoded(int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A small PNG whose header claims another size (the pixels are never read).
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray bytes = encoded(4, 4);
    // A PNG starts with 8 signature bytes, then the header chunk's 4-byte length and 4-byte type,
    // so the width is at byte 16 and the height at byte 20, both big-endian. The chunk's checksum
    // is not rewritten.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

int photoCount(const NotePagePtr& page) {
    return int(std::count_if(page->texts.begin(), page->texts.end(),
                             [](const NoteTextPtr& object) { return object->isPhoto(); }));
}

class EditorPhotosTest : public notes::testing::EditorInputFixture {
protected:
    void TearDown() override {
        // The picker is static and outlives the fixture. Left set, it would answer in a later test
        // such as the file selector's, which needs the photo cell's own picker.
        EditorPhotos::setPickerForTesting({});
        EditorInputFixture::TearDown();
    }

    // The picker hands over these bytes (or nothing).
    static void pick(std::optional<QByteArray> bytes) {
        // The bytes are captured by value because the picker runs after this call has returned.
        // Its future is already finished, so the insertion goes on without a dialog.
        EditorPhotos::setPickerForTesting(
            [bytes](QWidget*) { return engine::readyFuture<std::optional<QByteArray>>(bytes); });
    }

    // Saving a notebook of 25 MB of photos takes a while under the sanitizers and load.
    void waitFor(QFuture<void> done) { testing_support::waitFor(done, 60000); }
};

}  // namespace

TEST(EditorPhotosSize, PickedAndDroppedSizes) {
    const QSizeF a4(800, 1132);
    struct Case {
        const char* name;
        QSize pixels;
        QSizeF page;
        double screenScale;
        // No value stands for a picked photo and a value for a dropped one. A value of 0 is a drop
        // that named no width, which is a case of its own.
        std::optional<double> droppedWidth;
        // The width of a drop is in screen pixels: 300 at scale 1.5 is 200 page units, and the 600
        // x 300 pixels give the height 100. Without a width the picture's own 300 pixels take its
        // place. A photo that would be taller than the page is cut to the page's height with its
        // proportions kept: 10 x 100 on a page 1132 high becomes 113.2 x 1132.
        QSizeF expected;
    } cases[] = {
        {"landscape picked", {2000, 1500}, a4, 0.7, std::nullopt, {360, 270}},
        {"portrait picked", {1000, 2000}, a4, 0.7, std::nullopt, {240, 480}},
        {"portrait on a small page", {1000, 2000}, {300, 300}, 0.7, std::nullopt, {150, 300}},
        {"dropped 300 wide at 1.5", {600, 300}, a4, 1.5, 300.0, {200, 100}},
        {"dropped without a width", {300, 150}, a4, 1.5, 0.0, {200, 100}},
        {"taller than the page", {10, 100}, a4, 1.0, 5000.0, {113.2, 1132}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF size = EditorPhotos::photoSize(c.pixels, c.page, c.screenScale, c.droppedWidth);
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9);
    }
}

// The claimed pictures hold only 4 x 4 pixels, so an answer of 4000 x 6000 can have come from
// nowhere but the header. One row more, 4000 x 6001, makes 24,004,000 pixels and is refused. The
// product of 100000 x 100000 does not fit in 32 bits, and a zero side is refused too.
TEST(EditorPhotosSize, SizesComeFromTheHeaderAloneAndImplausibleOnesAreRefused) {
    EXPECT_EQ(EditorPhotos::headerSize(encoded(30, 20)), QSize(30, 20));
    EXPECT_EQ(EditorPhotos::headerSize(encoded(30, 20, "JPEG")), QSize(30, 20));
    EXPECT_EQ(EditorPhotos::headerSize(pngClaiming(4000, 6000)), QSize(4000, 6000));  // exactly 24,000,000
    EXPECT_EQ(EditorPhotos::headerSize(pngClaiming(4000, 6001)), std::nullopt);
    EXPECT_EQ(EditorPhotos::headerSize(pngClaiming(100000, 100000)), std::nullopt);
    EXPECT_EQ(EditorPhotos::headerSize(pngClaiming(0, 20)), std::nullopt);
    EXPECT_EQ(EditorPhotos::headerSize(QByteArray("not a picture")), std::nullopt);
}

// The photos on their view alone: a notebook of one page, the viewport, the selection and
// the tools, and an editor of counters.
struct FakePhotosEditor {
    // The callbacks capture this object's address, so it must stay where it was built. The
    // document comes first because the selection and the photos both reach the page through it.
    FakePhotosEditor() {
        document = notes::testing::onePageDocument(notebook);
        EditorSelectionView selectionView;
        selectionView.page = [this] { return document->page(); };
        selection.setView(std::move(selectionView));
        // Starting from the pen makes the switch to the hand after an insertion visible.
        tools.setTool(Tool::pen);
        photos = std::make_unique<EditorPhotos>(EditorPhotosView{
            .context = context,
            .document = *document,
            .viewport = viewport,
            .selection = selection,
            .tools = tools,
            .notebook = [this] { return notebook; },
            .canvas = []() -> PageCanvas* { return nullptr; },
            .mounted = [] { return true; },
            .busy = [this] { return busy; },
            .setBusy = [this](bool on) { busy = on; },
            .change = [this](const std::function<void()>& change) {
                ++changes;
                // The function may be empty; then only the count changes.
                if (change)
                    change();
            },
            .notice = [this](const QString& text) { notices << text; },
            .checkpoint = [this] { ++checkpoints; },
            .finishText = [] {},
            .persist = [this] {
                // The save is counted and reported as finished at once, so waiting for a photo
                // needs no library or disk.
                ++persists;
                return engine::readyFuture();
            },
            .becomeLastActive = [] {}});
    }

    QWidget context;
    NotebookPtr notebook;
    std::unique_ptr<EditorDocument> document;
    EditorViewport viewport{EditorViewportView{}};
    EditorSelection selection;
    EditorTools tools;
    // Declared after the context, document, viewport, selection and tools that its view is given,
    // so it is destroyed before them.
    std::unique_ptr<EditorPhotos> photos;
    bool busy = false;
    int changes = 0, checkpoints = 0, persists = 0;
    QStringList notices;
};

TEST(EditorPhotosViewTest, APhotoIsPlacedSelectedAndSavedThroughTheViewAndRefusedOnesChangeNothing) {
    FakePhotosEditor e;
    testing_support::waitFor(e.photos->photo(encoded(400, 300)));
    const NotePagePtr page = e.document->page();
    ASSERT_EQ(photoCount(page), 1);
    const NoteTextPtr photo = page->texts.first();
    // 400 x 300 pixels become 360 x 270 page units, and half of what is left of the page on each
    // axis gives the corner, so the photo is centred.
    EXPECT_EQ(QRectF(photo->x, photo->y, photo->width, photo->height),
              QRectF((page->width - 360) / 2, (page->height - 270) / 2, 360, 270));
    EXPECT_EQ(e.selection.selectedTexts(), (QSet<NoteTextPtr>{photo}));
    EXPECT_EQ(e.tools.tool(), Tool::hand);
    EXPECT_EQ(e.checkpoints, 1);
    EXPECT_EQ(e.persists, 1);
    EXPECT_FALSE(e.busy);
    EXPECT_TRUE(e.notices.isEmpty());

    struct Case {
        const char* why;
        QByteArray bytes;
        QString notice;
    };
    // The first case is one byte over the limit and is no picture either. Its notice names the
    // limit, which shows that the size is judged before the header is read.
    const Case cases[] = {
        {"over the media limit", QByteArray(int(EditorPhotos::kMediaLimit) + 1, '\0'), EditorPhotos::kMediaLimitReached},
        {"no picture", QByteArrayLiteral("not a picture"), EditorPhotos::kImageUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets an editor of its own, so the counters and notices start from nothing.
        FakePhotosEditor refused;
        testing_support::waitFor(refused.photos->photo(c.bytes));
        EXPECT_EQ(photoCount(refused.document->page()), 0);
        // The whole list is compared: one notice, and no second one from a later step.
        EXPECT_EQ(refused.notices, QStringList{c.notice});
        EXPECT_EQ(refused.checkpoints, 0);
        EXPECT_EQ(refused.persists, 0);
        EXPECT_FALSE(refused.busy);
    }
}

TEST_F(EditorPhotosTest, APickedPhotoIsCentredSelectedAndSaved) {
    EditorScreenState& state = open(blankNotebook());
    pick(encoded(2000, 1500, "JPEG"));
    waitFor(state.photos().photoMenu());

    ASSERT_EQ(photoCount(state.page()), 1);
    const NoteTextPtr photo = state.page()->texts.last();
    // 2000 x 1500 pixels come out as 360 x 270, which leaves the corner at (220, 431) on the 800 x
    // 1132 page.
    EXPECT_DOUBLE_EQ(photo->width, 360);
    EXPECT_DOUBLE_EQ(photo->height, 270);
    EXPECT_DOUBLE_EQ(photo->x, (800 - 360) / 2.0);
    EXPECT_DOUBLE_EQ(photo->y, (1132 - 270) / 2.0);
    EXPECT_EQ(photo->color, state.tools().penColor());
    EXPECT_EQ(state.tools().tool(), Tool::hand);
    EXPECT_TRUE(state.selection().selectedTexts().contains(photo));
    EXPECT_FALSE(state.busy());
    // One undo step takes it away again.
    EXPECT_EQ(state.undoHistory().undoEntries().size(), 1);
}

// The photo cell's own picker: the file selector's one picture, brought within
// 2000 x 2400 and re-encoded as JPEG; a cancelled selector inserts nothing.
TEST_F(EditorPhotosTest, TheFileSelectorsPictureIsBroughtWithinItsBound) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("big.png"));
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkMagenta);
    ASSERT_TRUE(big.save(path, "PNG"));
    // The fake selector captures this string by reference, so clearing it further down turns the
    // same selector into a cancelled one.
    QString answer = path;
    testing_support::FakePlatform platform;
    const QString selector = QString::fromLatin1(engine::channels::kFileSelector);
    platform.answer(selector, [&](const engine::MethodCall&) {
        return answer.isEmpty() ? engine::MethodResult::success() : engine::MethodResult::success(answer);
    });

    EditorScreenState& state = open(blankNotebook());
    waitFor(state.photos().photoMenu());
    ASSERT_EQ(platform.calls(selector).size(), 1);
    const engine::MethodCall call = platform.calls(selector).first();
    EXPECT_EQ(call.method, QStringLiteral("openFile"));
    // The request carries a list of file type groups; the first one holds the label that the
    // dialog shows.
    const QCborMap group = call.arguments.toMap().value(QStringLiteral("acceptedTypes")).toArray().at(0).toMap();
    EXPECT_EQ(group.value(QStringLiteral("label")).toString(), QStringLiteral("画像"));
    ASSERT_EQ(photoCount(state.page()), 1);
    const QByteArray stored = *state.page()->texts.last()->photo;
    EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "re-encoded as JPEG";
    // The width is the tighter bound: 3000 to 2000 is a factor of 2/3, and 2000 rows become 1333.
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(2000, 1333));
    EXPECT_TRUE(notices().isEmpty());

    // The second round answers without a path. The selector is asked again, yet the page keeps its
    // one photo and the editor does not stay busy.
    answer.clear();
    waitFor(state.photos().photoMenu());
    EXPECT_EQ(platform.calls(selector).size(), 2);
    EXPECT_EQ(photoCount(state.page()), 1);
    EXPECT_FALSE(state.busy());
}

TEST_F(EditorPhotosTest, NothingPickedChangesNothing) {
    EditorScreenState& state = open(blankNotebook());
    pick(std::nullopt);
    waitFor(state.photos().photoMenu());
    EXPECT_EQ(photoCount(state.page()), 0);
    EXPECT_FALSE(state.busy());
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(EditorPhotosTest, TheMediaLimitCountsEveryPhotoOfTheNotebook) {
    const QByteArray picture = encoded(40, 30);
    // The second page's filler is the limit less this picture's encoded size, so the two add up to
    // the limit exactly. The filler is not a picture; it matters by its length alone.
    NotebookPtr note = blankNotebook(2);
    // Another page already holds a photo that leaves exactly room for this one.
    note->pages[1]->texts.append(std::make_shared<NoteText>(
        QString(), 0xFF000000, 10, 10,
        NoteTextOptions{.width = 10, .height = 10,
                        .photo = QByteArray(EditorPhotos::kMediaLimit - picture.size(), 'x')}));
    EditorScreenState& state = open(note);

    waitFor(state.photos().photo(picture));
    EXPECT_EQ(photoCount(state.page()), 1) << "exactly 26,214,400 bytes pass";
    EXPECT_TRUE(notices().isEmpty());

    // The notebook is full now, so a single byte goes over. That byte is no picture either, and
    // the notice is still the one about the limit.
    waitFor(state.photos().photo(QByteArray("x")));
    EXPECT_EQ(photoCount(state.page()), 1) << "one byte more is refused";
    EXPECT_TRUE(notices().contains(EditorPhotos::kMediaLimitReached));
    EXPECT_FALSE(state.busy());
}

TEST_F(EditorPhotosTest, AHugeOrUnreadableHeaderGivesTheFailureSentence) {
    for (const QByteArray& bytes : {pngClaiming(100000, 100000), pngClaiming(0, 0), QByteArray("no picture")}) {
        EditorScreenState& state = open(blankNotebook());
        waitFor(state.photos().photo(bytes));
        EXPECT_EQ(photoCount(state.page()), 0);
        EXPECT_TRUE(notices().contains(EditorPhotos::kImageUnreadable));
        EXPECT_FALSE(state.busy());
        EXPECT_TRUE(state.undoHistory().undoEntries().isEmpty());
        // The editor of this round goes before the next round opens another.
        editors.clear();
    }
}

TEST_F(EditorPhotosTest, ThePhotoButtonOnALockedLayerShowsTheNotice) {
    EditorScreenState& state = open(blankNotebook());
    // The picker is set all the same: if the lock were not looked at, the picture would land and
    // the count below would show it.
    state.page()->drawingLayers.first().locked = true;
    pick(encoded(20, 20));
    waitFor(state.photos().photoMenu());
    EXPECT_EQ(photoCount(state.page()), 0);
    EXPECT_TRUE(notices().contains(EditorPhotos::kNoWritableLayer));
}

TEST_F(EditorPhotosTest, ADropOnThePageBelowMakesItCurrent) {
    EditorScreenState& state = open(blankNotebook(3));
    // Zoomed out around the top of the canvas: the page below shows under the first.
    state.viewport().viewTransform()->setValue(QTransform::fromScale(0.4, 0.4));
    // The editor is rebuilt at the new zoom before the strip is read from the viewport.
    state.setState();
    const PageStrip strip = state.viewport().strip();
    const QRectF below = strip.pageRect(1);
    ASSERT_FALSE(below.isEmpty());
    // The middle of page 1, in window coordinates.
    const QPointF inBox = below.center();
    const CanvasLayout& layout = canvas().layout();
    // The strip's rectangle is relative to the page box, so the box's corner is added before the
    // view transform, and mapTo takes the result to the window coordinates in which drops arrive.
    const QPointF onCanvas = canvas().viewTransform().map(layout.pageBox.topLeft() + inBox);
    ASSERT_TRUE(QRectF(canvas().rect()).contains(onCanvas));
    const QPointF windowPoint = canvas().mapTo(window.get(), onCanvas);

    const auto target = state.photos().dropPageAt(windowPoint);
    ASSERT_TRUE(target);
    // The target is a page index and a point in that page's own coordinates, not the strip's: the
    // middle of 800 x 1132 is (400, 566).
    EXPECT_EQ(target->first, 1);
    EXPECT_NEAR(target->second.x(), 400, 1e-6);
    EXPECT_NEAR(target->second.y(), 566, 1e-6);

    QCborMap drop;
    drop.insert(QStringLiteral("x"), windowPoint.x());
    drop.insert(QStringLiteral("y"), windowPoint.y());
    drop.insert(QStringLiteral("bytes"), encoded(40, 20));
    waitFor(state.photos().queueImageDrop(drop));
    EXPECT_EQ(state.document().index(), 1);
    EXPECT_EQ(photoCount(state.note()->pages[1]), 1);
    EXPECT_EQ(photoCount(state.note()->pages[0]), 0);
}
