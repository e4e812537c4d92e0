// Scenes of importing files: the password prompt of a protected note file, and the notice
// that lists the files that could not be imported.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/NotesFormSheet.h"
#include "library/CvPasswordPrompt.h"
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace {

using namespace gallery;

// A library page behind: a title and a row of notebook covers.
class Shelf : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(28, 20, width() - 56, 40), QStringLiteral("すべてのノート"), 26, 700,
                  role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        const int columns = std::max(2, width() / 220);
        const qreal w = (width() - 56 - (columns - 1) * 20) / qreal(columns);
        for (int i = 0; i < columns * 2; ++i) {
            const QRectF cover(28 + (i % columns) * (w + 20), 84 + (i / columns) * (w * 1.3 + 48), w, w * 1.3);
            p.setPen(Qt::NoPen);
            p.setBrush(role(this, i % 3 ? &series::ColorScheme::surfaceContainerHigh
                                        : &series::ColorScheme::primaryContainer));
            p.drawRoundedRect(cover, 14, 14);
        }
    }
};

}  // namespace

// The prompt with a few characters typed, hidden as dots.
GALLERY_SCENE("password-prompt") {
    auto host = new QWidget;
    host->resize(scene.size);
    auto navigator = new series::SeriesNavigator(host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Shelf; });
    page->settings().transitionMs = 0;
    navigator->push(page);
    scene.settle = [host, navigator, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        notes::showNotesFormSheet(navigator->top()->content(), [] { return notes::makeCvPasswordSheet(); });
        driver->advanceBy(400);
        QApplication::processEvents();
        for (QLineEdit* field : host->findChildren<QLineEdit*>())
            if (field->objectName() == QLatin1String("cv-password-input"))
                field->setText(QStringLiteral("secret"));
    };
    return host;
}

// Two of three picked files failed: one line each, the file's name and the reason.
GALLERY_SCENE("import-failure-notice") {
    auto* page = new Shelf;
    series::SeriesOverlay::attach(page);
    scene.settle = [page, driver = scene.driver] {
        notes::showNotesSnackBar(page, QStringLiteral("講義メモ.cvl: ページがありません。\n"
                                                      "スキャン.cvleaf: ノートファイルが大きすぎます"));
        driver->advanceBy(400);
        QApplication::processEvents();
    };
    return page;
}
