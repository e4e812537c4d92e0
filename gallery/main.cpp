// quillvane_gallery [filter] [--out <folder>] [--assets <folder>] [--list] [--show <seconds>]
// Renders every scene whose name contains the filter (all without one) at 1280 x 800,
// device pixel ratio 1, in the light and the dark theme, to <out>/<scene>-light.png
// and <out>/<scene>-dark.png. Run offscreen (QT_QPA_PLATFORM=offscreen). With --show,
// each picture's window is also shown on the screen for that many seconds first (for
// screenshots of a real display).

#include "gallery/GalleryScene.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesScrollStyle.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "design/NotesIcon.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesFonts.h"
#include "support/ScratchFolders.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

constexpr QSize kSceneSize(1280, 800);

// Seconds each scene's window stays on the screen (--show); 0: never shown.
int showSeconds = 0;

// The host every scene is built in: the root of a window, carrying media that follows
// its size and the theme of the picture, painting the theme's surface.
class SceneHost : public QWidget {
public:
    explicit SceneHost(series::Brightness brightness) {
        setAttribute(Qt::WA_DontShowOnScreen, showSeconds == 0);
        const series::Theme theme = series::Theme::fromScheme(series::SeriesColors::scheme(brightness));
        series::SeriesTheme::install(this, theme);
        m_background = QColor::fromRgba(theme.scaffoldBackground.value_or(theme.colorScheme.surface));
        QPalette p = palette();
        p.setColor(QPalette::Window, m_background);
        p.setColor(QPalette::WindowText, QColor::fromRgba(theme.colorScheme.onSurface));
        p.setColor(QPalette::Text, QColor::fromRgba(theme.colorScheme.onSurface));
        p.setColor(QPalette::Base, QColor::fromRgba(theme.colorScheme.surfaceContainerLowest));
        p.setColor(QPalette::Button, QColor::fromRgba(theme.colorScheme.surfaceContainerHigh));
        p.setColor(QPalette::ButtonText, QColor::fromRgba(theme.colorScheme.onSurface));
        setPalette(p);
        resize(kSceneSize);
        series::SeriesMedia::track(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_background); }

private:
    QColor m_background;
};

// Every picture starts from the preferences of a new process: what an earlier scene
// chose (a pen's colour, a list it filled) never shows in a later one.
void freshPreferences() {
    notes::NotesAppearance& preferences = notes::NotesAppearance::instance();
    preferences.resetForTesting();
    QFile::remove(preferences.filePath());
}

// Lets the work a scene started on the worker threads (decoded photos, rendered previews,
// the preferences' reads and writes) end and hands its results to the widgets, up to a
// bound: a picture never depends on how fast the machine ran it.
void finishBackgroundWork() {
    QThreadPool* pool = QThreadPool::globalInstance();
    QDeadlineTimer deadline(10000);
    int quiet = 0;
    while (quiet < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        // File work, over in moments; what it hands back comes with the next turn.
        notes::NotesAppearance::instance().whenIdle().waitForFinished();
        if (pool->activeThreadCount() == 0) {
            ++quiet;
            continue;
        }
        quiet = 0;
        pool->waitForDone(20);
    }
    if (deadline.hasExpired())
        std::fprintf(stderr, "gallery: background work still running after 10 s\n");
}

// Captures the glass of the whole window anew from what lies beneath it now and paints it
// over that capture: whether the scene asked for it or not, and whatever the pass timer
// or the idle check caught earlier.
void settleGlassOf(QWidget* window) {
    QCoreApplication::processEvents();
    series::BackdropScheduler& scheduler = series::BackdropScheduler::instance();
    scheduler.requestRefresh(window);
    scheduler.flush();
    QCoreApplication::processEvents();
}

QImage renderHost(const gallery::Scene& scene, series::Brightness brightness,
                  testing_support::ManualAnimationDriver& driver) {
    freshPreferences();
    gallery::SceneContext context{brightness, kSceneSize, &driver, {}};
    SceneHost host(brightness);
    QWidget* content = scene.build(context);
    if (!content)
        return {};
    host.layout()->addWidget(content);
    host.show();
    QCoreApplication::processEvents();
    if (context.settle)
        context.settle();
    QCoreApplication::processEvents();
    finishBackgroundWork();
    settleGlassOf(&host);
    if (showSeconds > 0) {
        QEventLoop shown;
        QTimer::singleShot(showSeconds * 1000, &shown, &QEventLoop::quit);
        shown.exec();
    }
    return testing_support::renderToImage(&host);
}

bool renderScene(const gallery::Scene& scene, series::Brightness brightness, const QString& path) {
    testing_support::ManualAnimationDriver driver;
    const QImage image = renderHost(scene, brightness, driver);
    // Routes still open when the scene closed give their results on a later turn of the
    // event loop: deliver them while the application lives.
    testing_support::turnEventLoop();
    return !image.isNull() && image.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Scenes that save (preferences, libraries) write into a folder of the run's own.
    const testing_support::ScratchFolders folders;
    QApplication app(argc, argv);

    QString filter;
    QString out = QStringLiteral("build/gallery");
    QString assets = QStringLiteral("assets");
    bool list = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--assets") && i + 1 < args.size())
            assets = args[++i];
        else if (args[i] == QLatin1String("--show") && i + 1 < args.size())
            showSeconds = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--list"))
            list = true;
        else
            filter = args[i];
    }
    notes::loadBundledFonts(assets);
    // Every scene reads icons and pictures from the same folder, whichever scenes ran before.
    notes::NotesIcon::setAssetsFolder(QDir(assets).absolutePath());
    notes::applyInterfaceFont();
    series::SeriesScrollStyle::install();
    QDir().mkpath(out);

    auto all = gallery::scenes();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    int rendered = 0;
    int failed = 0;
    for (const gallery::Scene& scene : all) {
        if (!filter.isEmpty() && !scene.name.contains(filter, Qt::CaseInsensitive))
            continue;
        if (list) {
            std::printf("%s\n", qPrintable(scene.name));
            continue;
        }
        const QString stem = gallery::sceneFileStem(scene.name);
        for (const auto& [brightness, suffix] : {std::pair{series::Brightness::Light, "light"},
                                                 std::pair{series::Brightness::Dark, "dark"}}) {
            const QString path = QStringLiteral("%1/%2-%3.png").arg(out, stem, QLatin1String(suffix));
            if (renderScene(scene, brightness, path)) {
                std::printf("%s\n", qPrintable(path));
                ++rendered;
            } else {
                std::fprintf(stderr, "gallery: scene \"%s\" (%s) failed\n", qPrintable(scene.name), suffix);
                ++failed;
            }
        }
    }
    if (!list && rendered == 0 && failed == 0)
        std::fprintf(stderr, "gallery: no scene matches \"%s\"\n", qPrintable(filter));
    return failed == 0 ? 0 : 1;
}
