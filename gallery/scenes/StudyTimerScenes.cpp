// Scenes of the study timer and the study web sites: the panel before a start, the panel
// with a session running, the floating bar on its own, the bar tucked behind the right
// edge with its handle, and the web sites card. Every file lies in a folder of the
// scene's own and the service is a closed port; nothing is sent.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/account/ServiceAddress.h"
#include "corvelle_notes/coach/DraggableStudyTimer.h"
#include "corvelle_notes/coach/NotesStudy.h"
#include "corvelle_notes/coach/NotesStudyBar.h"
#include "corvelle_notes/coach/StudyTimerPanel.h"
#include "corvelle_notes/coach/WebShortcutsCard.h"
#include "corvelle_notes/model/AppClock.h"
#include "corvelle_notes/model/LocalStore.h"
#include "corvelle_ui/motion/SeriesMotion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>

namespace {

using namespace gallery;

QString isolatedFolder() {
    static QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    notes::ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
    return folder.path();
}

// The study model with a stopwatch of 1:02:03 on "数学", running or paused, or with none.
notes::NotesStudy* study(bool active, bool running = true) {
    isolatedFolder();
    notes::NotesStudy* model = notes::NotesStudy::instance();
    model->setTimerDock(std::nullopt);
    if (!active) {
        model->setActiveSession({});
        return model;
    }
    boost::json::object record{{"client_id", "gallery"}, {"category_name", "数学"}, {"local_only", true}};
    if (running) {
        record["base_ms"] = 0;
        record["running_since_ms"] = notes::AppClock::current().nowMs() - 3'723'400;
    } else {
        record["seconds"] = 3723;
    }
    model->setActiveSession(record);
    return model;
}

// A surface of the theme at `at`, for one view.
QWidget* surfaceAt(QWidget* host, QRect at) {
    auto* surface = new SurfaceBackdrop;
    surface->setParent(host);
    surface->setGeometry(at);
    return surface;
}

template <typename View>
View* fill(View* view) {
    view->setGeometry(QRect(QPoint(), view->parentWidget()->size()));
    return view;
}

}  // namespace

GALLERY_SCENE("study timer panel") {
    notes::NotesStudy* model = study(false);
    NavigatorScene s = navigatorScene(scene);
    QWidget* at = surfaceAt(s.host, QRect(80, 60, 360, 300));
    auto* panel = fill(new notes::StudyTimerPanel(model, at));
    at->resize(360, panel->sizeHint().height());
    fill(panel);
    // The two choices beside it: closed, and open with the selected option checked.
    auto* closed = new notes::TimerChoice(QStringLiteral("カテゴリー"), QStringLiteral("1"),
                                          {{QStringLiteral("1"), QStringLiteral("数学")},
                                           {QStringLiteral("2"), QStringLiteral("英語")}},
                                          {}, surfaceAt(s.host, QRect(500, 60, 320, 64)));
    closed->resize(320, notes::TimerChoice::kClosedHeight);
    auto* open = new notes::TimerChoice(QStringLiteral("参考書"), QString(),
                                        {{QString(), notes::StudyTimerPanel::kNoBook},
                                         {QStringLiteral("book:5"), QStringLiteral("青チャート")},
                                         {QStringLiteral("book:6"), QStringLiteral("英単語ターゲット1900")}},
                                        {}, surfaceAt(s.host, QRect(500, 150, 320, 240)));
    open->resize(320, 240);
    series::SeriesMotion::setReduced(true);
    open->toggle();
    series::SeriesMotion::setReduced(false);
    scene.settle = [] { QApplication::processEvents(); };
    return s.host;
}

GALLERY_SCENE("study timer running") {
    notes::NotesStudy* model = study(true);
    NavigatorScene s = navigatorScene(scene);
    QWidget* at = surfaceAt(s.host, QRect(80, 60, 360, 300));
    auto* panel = new notes::StudyTimerPanel(model, at);
    at->resize(360, panel->sizeHint().height());
    fill(panel);
    return s.host;
}

GALLERY_SCENE("study timer bar") {
    notes::NotesStudy* model = study(true, false);
    NavigatorScene s = navigatorScene(scene);
    auto* bar = new notes::NotesStudyBar(model, false, s.host);
    bar->setGeometry(80, 60, 380, notes::NotesStudyBar::kAloneHeight);
    auto* running = new notes::NotesStudyBar(model, false, s.host);
    running->setGeometry(80, 200, 260, notes::NotesStudyBar::kAloneHeight);
    return s.host;
}

GALLERY_SCENE("floating study timer tucked") {
    notes::NotesStudy* model = study(true);
    NavigatorScene s = navigatorScene(scene);
    model->setTimerDock(notes::StudyTimerDock{false, 180});
    auto* floating = new notes::DraggableStudyTimer(model, s.host);
    floating->setGeometry(QRect(QPoint(128, 0), QSize(scene.size.width() - 128, scene.size.height())));
    // The same session free in a second area, as another editor shows it once restored.
    return s.host;
}

GALLERY_SCENE("study web sites card") {
    const QString folder = isolatedFolder() + QStringLiteral("/web-sites");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/notes_web_shortcuts.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(R"([{"name":"英辞郎","url":"https://eow.example.jp/"},{"name":"NHK高校講座","url":"https://www.example.jp/kokokoza"}])");
    file.close();
    // No icon is fetched: every row shows its letter.
    notes::WebShortcutsCard::setIconAddressForTesting([](const QUrl&) { return QUrl(); });
    NavigatorScene s = navigatorScene(scene);
    notes::LocalStoreOptions options;
    options.supportFolder = [folder] { return folder; };
    auto* shortcuts = fill(new notes::WebShortcutsCard(std::make_shared<notes::LocalStore>(options),
                                                      surfaceAt(s.host, QRect(80, 40, 380, 600))));
    scene.settle = [shortcuts] {
        QDeadlineTimer deadline(3000);
        while (shortcuts->sites().loading() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        shortcuts->openForm();
        QApplication::processEvents();
    };
    return s.host;
}
