// Scenes of the study coach: a question before the first answer, a hint thread, a quiz
// with a question marked for review, the mode picker and the paste sheet. The panels are
// signed-out panels over a threads file in a temporary folder; nothing is sent.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/account/ServiceJson.h"
#include "corvelle_notes/coach/CoachQuestionModePicker.h"
#include "corvelle_notes/coach/StudyCoachPanel.h"
#include "corvelle_notes/documents/RenderNotePage.h"
#include "corvelle_notes/model/LocalStore.h"
#include "corvelle_notes/model/NoteText.h"
#include "engine/Futures.h"
#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <boost/json.hpp>

namespace {

using namespace gallery;

QWidget* themedHost(SceneContext& scene) {
    auto* host = new SurfaceBackdrop;
    host->resize(scene.size);
    // Installed on the host before any control is created under it, so that the children added by
    // the scenes find the theme of the scene's brightness there.
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    return host;
}

// The question picture: "y = x²" on grid paper.
notes::CoachPage samplePage(bool whole) {
    auto page = std::make_shared<notes::NotePage>(notes::NotePageOptions{.paper = QStringLiteral("grid"), .width = 600, .height = 600});
    page->texts.append(std::make_shared<notes::NoteText>(QStringLiteral("y = x²"), 0xFF243C37, 120, 230,
                                                         notes::NoteTextOptions{.width = 360, .height = 100, .fontSize = 64}));
    notes::CoachPage asked;
    // The note and page ids are the same as in the threads written by the scenes below. Change
    // them together.
    asked.source = notes::CoachSource{QStringLiteral("gallery-note"), QStringLiteral("p1"),
                                      whole ? QStringLiteral("数学ノート · 1ページ") : QStringLiteral("数学ノート · 1ページの選択範囲"),
                                      QString()};
    // The picture is rendered only when it is asked for. The closure's shared_ptr keeps the page
    // alive until then.
    asked.loadImage = [page] { return notes::renderNotePage(page, notes::RenderNotePageOptions{.maxDimension = 600}); };
    asked.wholePage = whole;
    return asked;
}

// A signed-out panel over a threads file (none for an empty history).
notes::StudyCoachPanel* panelOver(SceneContext& scene, QWidget* host, const QByteArray& threads, bool whole,
                                  const QString& mode = {}) {
    // Static, so the folder outlives this call and stays there for the stores that use it later;
    // it is removed when the program ends. The counter gives each panel a subfolder of its own
    // (coach-1, coach-2), so one scene's threads can't turn up in another.
    static QTemporaryDir folders;
    static int count = 0;
    const QString folder = folders.path() + QStringLiteral("/coach-%1").arg(++count);
    QDir().mkpath(folder);
    // The file is written, and closed at the end of this block, before the store and the panel are
    // made. If it can't be opened, the scene goes on with an empty history.
    if (!threads.isEmpty()) {
        QFile file(folder + QStringLiteral("/notes_coach_guest.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(threads);
    }
    notes::LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [folder] { return folder; };
    notes::StudyCoachPanelOptions options;
    options.pages = {samplePage(whole)};
    options.store = std::make_shared<notes::LocalStore>(storeOptions);
    auto* panel = new notes::StudyCoachPanel(options, host);
    // Centred across the scene and fixed to its top: a scene 1000 wide puts the panel at x = 190.
    // A scene lower than 760 cuts the height to its own.
    panel->setGeometry(QRect(QPoint((scene.size.width() - 620) / 2, 0), QSize(620, std::min(760, scene.size.height()))));
    scene.settle = [panel, mode] {
        QElapsedTimer waited;
        waited.start();
        // Events are processed once before busy() is first asked, so that work queued by the
        // constructor can begin. The limit of 5 seconds keeps a load that doesn't finish from
        // hanging the gallery.
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (panel->busy() && waited.elapsed() < 5000);
        // Applied once the wait is over, and followed by another round of events so that the cards
        // are in place before they are measured.
        if (!mode.isEmpty())
            panel->setMode(mode);
        QApplication::processEvents();
        // A thread shows from its first answer on.
        const QList<boost::json::object> messages = panel->messages();
        if (auto* scroll = panel->findChild<QScrollArea*>(); scroll && !messages.isEmpty()) {
            // An empty history, a message without an id or one without a card leaves the scroll
            // position as it is.
            const std::optional<QString> id = notes::servicejson::textMember(messages.first(), "id");
            if (QWidget* card = id ? panel->messageCard(*id) : nullptr) {
                // Brings the positions up to date; without it mapTo could measure the card where
                // it stood before the last layout.
                scroll->widget()->layout()->activate();
                const QPoint at = card->mapTo(scroll->widget(), QPoint());
                // Leaves 12 above the card: one at y = 300 scrolls to 288. The scroll bar limits
                // the value to its range, so a card at y = 5 gives 0 and not -7.
                scroll->verticalScrollBar()->setValue(at.y() - 12);
            }
        }
        QApplication::processEvents();
    };
    return panel;
}

}  // namespace

GALLERY_SCENE("study coach question") {
    QWidget* host = themedHost(scene);
    panelOver(scene, host, {}, false);
    return host;
}

GALLERY_SCENE("study coach hint thread") {
    QWidget* host = themedHost(scene);
    // The doubled backslashes are JSON escapes, as the raw literal passes them on unchanged: the
    // panel gets \( and \). The view is scrolled to message 11, the first of the two.
    const QByteArray threads = R"json([{"id":"1","noteId":"gallery-note","title":"数学ノート · 1ページ","messages":[
      {"id":"11","question":"この問題のヒントをください。","mode":"hint","hintStep":1,"text":"グラフの形を決めるのは \\(x^2\\) の係数です。","citations":["P1"],"questions":[],"wrong":[],"correct":[],
       "source":{"noteId":"gallery-note","pageId":"p1","label":"数学ノート · 1ページ","text":""}},
      {"id":"12","question":"この問題のヒントをください。","mode":"hint","hintStep":2,"text":"頂点は \\((p,q)\\) として \\(y=a(x-p)^2+q\\) と書けます。","citations":[],"questions":[],"wrong":[],"correct":[],
       "source":{"noteId":"gallery-note","pageId":"p1","label":"数学ノート · 1ページ","text":""}}]}])json";
    panelOver(scene, host, threads, true, QStringLiteral("hint"));
    return host;
}

GALLERY_SCENE("study coach quiz") {
    QWidget* host = themedHost(scene);
    // The json delimiter is needed: the first answer ends in a parenthesis and a quote, which
    // would close a plain raw string. The numbers in "wrong" and "correct" count the questions
    // from 0, so the second question is the one marked for review.
    const QByteArray threads = R"json([{"id":"1","noteId":"gallery-note","title":"数学ノート · 1ページ","messages":[
      {"id":"21","question":"この資料から学習を助けてください。","mode":"quiz","hintStep":0,"text":"","citations":["P1"],
       "questions":[{"question":"\\(y=x^2\\) の頂点は？","answer":"\\((0,0)\\)","explanation":"平方完成の形です。"},
                    {"question":"\\(x=2\\) のときの \\(y\\) は？","answer":"4","explanation":"\\(2^2=4\\)"}],
       "wrong":[1],"correct":[0],
       "source":{"noteId":"gallery-note","pageId":"p1","label":"数学ノート · 1ページ","text":""}}]}])json";
    panelOver(scene, host, threads, true, QStringLiteral("quiz"));
    return host;
}

GALLERY_SCENE("coach mode picker") {
    QWidget* host = themedHost(scene);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(24);
    for (const char* mode : {"answer", "hint", "quiz", "unknown"}) {
        auto* picker = new notes::CoachQuestionModePicker(QString::fromLatin1(mode), [](const QString&) {}, host);
        picker->setFixedWidth(360);
        column->addWidget(picker);
    }
    // Without a choice action the picker is disabled.
    auto* disabled = new notes::CoachQuestionModePicker(QStringLiteral("review"), {}, host);
    disabled->setFixedWidth(360);
    column->addWidget(disabled);
    // Takes up the height left over, so the pickers stay together at the top and aren't spread
    // over the host.
    column->addStretch(1);
    return host;
}

GALLERY_SCENE("coach paste sheet") {
    QWidget* host = themedHost(scene);
    QWidget* sheet = notes::makeCoachPasteSheet(
        QStringLiteral("y=x² は上に開く放物線です。頂点は (0,0)、軸は x=0 です。"), [](std::optional<notes::CoachPasteChoice>) {});
    sheet->setParent(host);
    // The host has no layout here, so the sheet must be given its size by hand. This comes after
    // setParent, because the rectangle is in the host's coordinates.
    sheet->setGeometry(host->rect());
    return host;
}
