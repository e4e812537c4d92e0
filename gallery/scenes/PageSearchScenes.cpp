// The page search card on a card surface: hits of a query, the line of an empty query, and
// an open folder with its subfolder and notebooks.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/PageCover.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "workspace/PageSearchCard.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using namespace gallery;

// The rounded surface the workspace's bubble gives the card.
class CardSurface : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(role(this, &series::ColorScheme::outlineVariant), 1));
        p.setBrush(role(this, &series::ColorScheme::surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }
};

template <typename T>
T settleFutureValue(QFuture<T> future) {
    settleFuture(future);
    return future.result();
}

// What lies around the card: the dimmer container colour, so the card stands out.
class BackdropFill : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerHigh));
    }
};

struct SearchWorld {
    QTemporaryDir dir;
    std::shared_ptr<notes::Library> library;
    QList<notes::NotebookPtr> notebooks;
    QString lessons;
};

notes::NotebookPtr writtenNotebook(const QString& title, const QStringList& pageTexts, const QString& folder = {}) {
    notes::NotebookOptions options{.folder = folder};
    for (const QString& text : pageTexts) {
        auto page = std::make_shared<notes::NotePage>();
        if (!text.isEmpty())
            page->texts.append(std::make_shared<notes::NoteText>(
                text, 0xFF161B1Au, 60, 70, notes::NoteTextOptions{.width = 680, .height = 300, .fontSize = 44}));
        options.pages.append(page);
    }
    return std::make_shared<notes::Notebook>(title, std::move(options));
}

SearchWorld& world() {
    static SearchWorld* made = [] {
        auto* w = new SearchWorld;
        notes::LocalStoreOptions options;
        const QString path = w->dir.path();
        options.supportFolder = [path] { return path; };
        w->library = std::make_shared<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        settleFuture(w->library->load());
        w->lessons = settleFutureValue(w->library->createFolderWithId(QStringLiteral("授業ノート"), 0xFF3E5D83, {}))
                         .value_or(QString());
        (void)settleFutureValue(w->library->createFolderWithId(QStringLiteral("二年生"), 0xFFC49B30, w->lessons));
        (void)settleFutureValue(w->library->createFolderWithId(QStringLiteral("授業の予定"), 0xFF8E5B9F, {}));
        w->notebooks = {
            writtenNotebook(QStringLiteral("理科 光合成のまとめ"), {QStringLiteral("光合成\n葉緑体で行われる"),
                                                                 QStringLiteral("実験の記録"), QString()}),
            writtenNotebook(QStringLiteral("国語"), {QStringLiteral("授業で読んだ詩"), QString()}, w->lessons),
            writtenNotebook(QStringLiteral("数学 二次関数"), {QStringLiteral("授業の復習\ny = ax²")}, w->lessons),
        };
        return w;
    }();
    return *made;
}

QWidget* searchScene(SceneContext& scene, const QString& query, bool openFolder) {
    SearchWorld& w = world();
    auto* host = new BackdropFill;
    host->resize(scene.size);
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    auto* surface = new CardSurface;
    surface->setParent(host);
    surface->setGeometry((scene.size.width() - 460) / 2, 60, 460, 620);
    notes::PageSearchCardOptions inputs;
    inputs.notebooks = w.notebooks;
    inputs.library = w.library.get();
    inputs.open = [](const notes::PageSearchHit&) {};
    inputs.close = [] {};
    inputs.splitAxis = notes::DockAxis::Horizontal;
    auto* card = new notes::PageSearchCard(inputs, surface);
    card->setGeometry(surface->rect());
    card->field()->setText(query);
    if (openFolder)
        card->openFolderKey(w.lessons);
    QPointer<notes::PageSearchCard> guard(card);
    scene.settle = [guard] {
        waitFor([guard] {
            if (!guard)
                return true;
            for (notes::PageCover* cover : guard->findChildren<notes::PageCover*>())
                if (cover->isVisible() && cover->shows() != notes::PageCover::Shows::Picture)
                    return false;
            return true;
        });
        QCoreApplication::processEvents();
    };
    return host;
}

}  // namespace

// A query matching two notebooks' pages and a folder's title.
GALLERY_SCENE("page-search-card") { return searchScene(scene, QStringLiteral("授業"), false); }

// No query yet: the line asking for one.
GALLERY_SCENE("page-search-empty") { return searchScene(scene, QString(), false); }

// The folder "授業ノート" open: its subfolder, then its notebooks at their first page.
GALLERY_SCENE("page-search-folder") { return searchScene(scene, QString(), true); }
