// Scenes of making things in the library: the create card in its modes, the paper
// settings sheet, the rename sheet and the document scanner.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/CornerScanner.h"
#include "design/NotebookPaperControls.h"
#include "design/NotesFormSheet.h"
#include "design/PaperSettingsSheet.h"
#include "library/CreateLibraryCard.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace notes;

// A plain page behind the sheets.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gallery::role(this, &series::ColorScheme::surface));
    }
};

series::SeriesNavigator* pageNavigator(QWidget* host) {
    auto navigator = new series::SeriesNavigator(host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Backdrop; });
    // With no transition the page is in place as soon as it is pushed, so only the sheet opened
    // over it animates. This has to be set before the push.
    page->settings().transitionMs = 0;
    navigator->push(page);
    return navigator;
}

// A photographed sheet of squared paper on a desk, slightly turned.
QImage deskPhoto() {
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(0x6b, 0x55, 0x44));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The corners run from the top left clockwise, in pixels of the 1200 x 900 picture. The
    // corner-scanner scene repeats them as fractions, so a change here has to be made there too.
    QPolygonF sheet{{190, 110}, {1010, 150}, {960, 820}, {150, 760}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf3, 0xf1, 0xea));
    p.drawPolygon(sheet);
    p.setPen(QPen(QColor(0x22, 0x33, 0x66), 5));
    p.drawLine(QPointF(260, 260), QPointF(700, 290));
    p.drawLine(QPointF(255, 360), QPointF(820, 395));
    p.drawLine(QPointF(250, 460), QPointF(600, 480));
    return image;
}

// The scanner takes encoded bytes, so the drawn photo goes through a real JPEG, and the scanner
// has to decode it as it would a camera picture.
QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The imported pages' cover drawn at once from the first page's picture.
class PictureCover : public QWidget {
public:
    explicit PictureCover(QImage image) : image_(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture fills the width and its height follows, keeping its shape. At a width of 300
        // the 1200 x 900 photo is scaled by 0.25 and drawn 225 high; a taller cover stays white
        // below it, a lower one cuts it off.
        const double scale = double(width()) / image_.width();
        p.drawImage(QRectF(0, 0, width(), image_.height() * scale), image_);
    }

private:
    QImage image_;
};

CreateLibraryCardPorts galleryPorts() {
    CreateLibraryCardPorts ports;
    ports.pickFiles = [](QWidget*, const QString&) { return engine::readyFuture(QStringList()); };
    ports.takePhoto = [](QWidget*) { return engine::readyFuture(std::optional<QByteArray>()); };
    ports.scan = [](QWidget*, const QByteArray&) { return engine::readyFuture(std::optional<QByteArray>()); };
    ports.cover = [](const NotebookPtr&) -> QWidget* { return new PictureCover(deskPhoto()); };
    return ports;
}

// Opens what `open` shows over a page filling the scene and lets it settle.
QWidget* sheetScene(gallery::SceneContext& scene, std::function<void(QWidget* context)> open,
                    std::function<void(QWidget* host)> after = {}) {
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    // The order matters: the navigator is sized, the sheet is opened on its top page, and 400 ms
    // pass before `after` looks for the sheet among the host's children. The second 400 ms let the
    // changes made by `after` finish their own animations. Both callbacks are captured by value,
    // as they run after this function has returned.
    scene.settle = [host, navigator, open, after, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        open(navigator->top()->content());
        driver->advanceBy(400);
        // `after` is optional, and calling an empty std::function throws.
        if (after)
            after(host);
        driver->advanceBy(400);
    };
    return host;
}

// Turns the event loop until the condition holds (at most five seconds).
void settleUntil(const std::function<bool()>& done) {
    // This waits in real time, for work that the animation driver's clock doesn't move. The
    // condition is tested first, so one that already holds costs nothing. Running out of time
    // isn't reported; the caller simply goes on.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* cardScene(gallery::SceneContext& scene, CreateLibraryCardInputs inputs,
                   std::function<void(CreateLibraryCard*)> prepare = {}) {
    return sheetScene(
        scene, [inputs](QWidget* context) { showCreateLibraryCard(context, inputs, galleryPorts()); },
        [prepare](QWidget* host) {
            // The card is looked up by type because opening it hands nothing back to this scene.
            // Both tests are needed: the card may not be there, and `prepare` is empty by default.
            if (CreateLibraryCard* card = host->findChild<CreateLibraryCard*>(); card && prepare)
                prepare(card);
        });
}

}  // namespace

GALLERY_SCENE("create-card-note") {
    return cardScene(scene, {}, [](CreateLibraryCard* card) {
        card->nameField()->field()->setText(QStringLiteral("数学ノート"));
        card->paperPicker()->field()->choose(QStringLiteral("ruled"));
        card->ruleSection()->setExpanded(true);
    });
}

GALLERY_SCENE("create-card-folder") {
    // Taps the second swatch, so the list must hold at least two.
    return cardScene(scene, {.startAsFolder = true},
                     [](CreateLibraryCard* card) { card->folderSwatches()[1]->tap(); });
}

GALLERY_SCENE("create-card-pages") {
    return cardScene(scene, {.pagesOnly = true}, [](CreateLibraryCard* card) { card->importSection()->setExpanded(true); });
}

GALLERY_SCENE("create-card-imported") {
    return cardScene(scene, {}, [](CreateLibraryCard* card) {
        // The pages are handed straight to the card, since the gallery's file picker returns no
        // files. Their cover is the desk photo from galleryPorts().
        QList<NotePagePtr> pages;
        for (int i = 0; i < 4; ++i)
            pages.append(std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("plain"), .height = 600}));
        card->updateImported({pages, std::nullopt});
        card->importSection()->setExpanded(true);
    });
}

GALLERY_SCENE("create-card-error") {
    return cardScene(scene, {}, [](CreateLibraryCard* card) {
        // Three spaces instead of an empty text: the field holds characters but no usable name.
        // create() is called directly, without a press on the button.
        card->nameField()->field()->setText(QStringLiteral("   "));
        card->create();
    });
}

GALLERY_SCENE("paper-settings-sheet") {
    return sheetScene(
        scene,
        [](QWidget* context) {
            auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled"), .ruleSpacing = 26});
            chooseNotebookPaper(context, page, QStringLiteral("数学ノート"));
        },
        [](QWidget* host) {
            if (auto* sheet = host->findChild<PaperSettingsSheet*>())
                sheet->ruleSection()->setExpanded(true);
        });
}

GALLERY_SCENE("rename-notebook-sheet") {
    return sheetScene(scene, [](QWidget* context) { renameNotebookSheet(context, QStringLiteral("数学ノート")); });
}

GALLERY_SCENE("corner-scanner") {
    return sheetScene(
        scene, [](QWidget* context) { showCornerScanner(context, jpegOf(deskPhoto())); },
        [](QWidget* host) {
            CornerScanner* scanner = host->findChild<CornerScanner*>();
            if (!scanner)
                return;
            // The corners are set only once the photo is decoded, or after five seconds at the
            // latest.
            settleUntil([scanner] { return !scanner->decoding(); });
            // Corners are fractions of the picture's width and height, so the first is about
            // (0.158, 0.122). The ".0" matters: 190 / 1200 in whole numbers would be 0.
            scanner->setCorner(0, QPointF(190 / 1200.0, 110 / 900.0));
            scanner->setCorner(1, QPointF(1010 / 1200.0, 150 / 900.0));
            scanner->setCorner(2, QPointF(960 / 1200.0, 820 / 900.0));
            scanner->setCorner(3, QPointF(150 / 1200.0, 760 / 900.0));
        });
}

GALLERY_SCENE("corner-scanner-error") {
    return sheetScene(
        scene, [](QWidget* context) { showCornerScanner(context, jpegOf(deskPhoto())); },
        [](QWidget* host) {
            CornerScanner* scanner = host->findChild<CornerScanner*>();
            if (!scanner)
                return;
            settleUntil([scanner] { return !scanner->decoding(); });
            // The first two corners trade sides, the top left going to 0.9 and the top right to
            // 0.1, while the other two stay where they were. The outline then crosses itself and
            // no longer frames a sheet.
            scanner->setCorner(0, QPointF(0.9, 0.1));
            scanner->setCorner(1, QPointF(0.1, 0.1));
            scanner->apply();
            // apply() may still be working when it returns, so its outcome is awaited before the
            // last 400 ms of the scene run.
            settleUntil([scanner] { return !scanner->busy(); });
        });
}
