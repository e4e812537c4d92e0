// Scenes of the recorder panel (with recordings, while recording, with a save to retry,
// without an input device), of the recording detail dialog (with a transcript, and where
// transcription is not offered) and of the editor's transcript card with the
// demonstration text. The recorder and player plug-ins are played by the scene.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "audio/RecorderPanel.h"
#include "audio/RecordingDetail.h"
#include "audio/RecordingSession.h"
#include "design/NotesCardTheme.h"
#include "editor/EditorRecordingHooks.h"
#include "editor/EditorScreenState.h"
#include "engine/Futures.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/WelcomeNotebook.h"
#include "tests/support/ManualAppClock.h"
#include "editor/EditorRecording.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QFile>
#include <QPainter>
#include <QVBoxLayout>
#include <QtEndian>

#include <boost/json.hpp>

namespace {

using namespace notes;

// A library whose saves answer as told.
class SceneLibrary : public Library {
public:
    using Library::Library;
    // Read at every save, so a scene can let the first saves succeed and make a later one fail.
    bool saves = true;
    QFuture<bool> save(const NotebookPtr&) override { return engine::readyFuture(saves); }
};

// Builds a complete WAV file: 44 bytes of header, then 16-bit mono samples at 16000 per second,
// all zero. One second is 16000 × 2 = 32000 bytes of data, 32044 in all; zero seconds gives the
// header alone.
QByteArray silentWav(int seconds) {
    const quint32 data = quint32(seconds * 16000 * 2);
    QByteArray out("RIFF");
    // WAV numbers are little-endian whatever the machine's own order, so each one is converted
    // before it is appended.
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The RIFF size leaves out the first eight bytes: 36 remaining header bytes plus the data.
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    // Format 1 is plain PCM; the next value is the channel count. The byte rate, 32000, and the
    // block size, 2, follow from the sample rate and the 16 bits, so these numbers must be changed
    // together.
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    out += QByteArray(int(data), '\0');
    return out;
}

// Makes a recording in its stored JSON form. The given seconds are only the stated length.
JsonMap record(const QString& id, const QString& created, int seconds, const QString& text,
               const boost::json::array& segments = {}) {
    boost::json::object o;
    o["noiseReduction"] = 0.4;
    o["id"] = id.toStdString();
    o["bookmarks"] = boost::json::array();
    o["pages"] = boost::json::array();
    o["segments"] = segments;
    // Always one second of sound, whatever length is stated. Real audio for the 1340 s recording
    // would take about 43 MB, and a third more in base64.
    o["audio"] = silentWav(1).toBase64().toStdString();
    o["text"] = text.toStdString();
    o["created"] = created.toStdString();
    o["seconds"] = seconds;
    return JsonMap(std::move(o));
}

// Everything one scene's session needs, alive as long as the scene.
struct RecordingSceneData : QObject {
    // Puts its own messenger in place before the library and the session are made, so that their
    // calls reach the handlers below and not real plug-ins. The flag decides whether an input
    // device is reported.
    explicit RecordingSceneData(bool input) {
        previous = engine::Messenger::current();
        engine::Messenger::setCurrent(&messenger);
        // Every call gets exactly one reply. The branches that answer return at once, while start
        // only notes its path and goes on to the plain success at the end.
        messenger.setMethodHandler(QString::fromLatin1(engine::channels::kAudioRecording),
                                   [this, input](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                       if (call.method == QLatin1String("isAvailable"))
                                           return reply(engine::MethodResult::success(input));
                                       if (call.method == QLatin1String("hasPermission"))
                                           return reply(engine::MethodResult::success(true));
                                       if (call.method == QLatin1String("start"))
                                           path = call.arguments.toMap().value(QStringLiteral("path")).toString();
                                       // Writes a second of silence to the path given at start, so
                                       // that the file named in the reply exists and can be read.
                                       if (call.method == QLatin1String("stop")) {
                                           QFile file(path);
                                           if (file.open(QIODevice::WriteOnly))
                                               file.write(silentWav(1));
                                           return reply(engine::MethodResult::success(path));
                                       }
                                       reply(engine::MethodResult::success());
                                   });
        messenger.setMethodHandler(QString::fromLatin1(engine::channels::kAudioPlayback),
                                   [](const engine::MethodCall&, engine::MethodResultCallback reply) {
                                       reply(engine::MethodResult::success());
                                   });
        // Copied into the lambda as a string, so the store's folder lookup does not depend on this
        // object.
        const QString folder = dir.path();
        library = std::make_unique<SceneLibrary>(
            LibraryOptions{.store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [folder] { return folder; }})});
        // One page is enough, but it has to be there: the session's page callback reads the first
        // entry.
        QList<NotePagePtr> pages{std::make_shared<NotePage>()};
        notebook = std::make_shared<Notebook>(QStringLiteral("はじめの一冊"), NotebookOptions{.pages = pages});
    }
    // The session is disposed of and destroyed first, while its library, its notebook and this
    // messenger still exist. The previous messenger comes back before the member that replaced it
    // is destroyed.
    ~RecordingSceneData() override {
        if (session)
            session->dispose();
        session.reset();
        engine::Messenger::setCurrent(previous);
    }
    // Creates the session on the notebook as it stands and keeps ownership of it; the returned
    // reference is valid as long as this object holds that session.
    RecordingSession& open() {
        session = std::make_unique<RecordingSession>(notebook, library.get());
        session->currentPageId = [this] { return notebook->pages[0]->id; };
        // The condition never becomes true, so this simply waits out the 50 ms and gives the new
        // session time for its first work.
        gallery::waitFor([this] { return false; }, 50);
        return *session;
    }

    QTemporaryDir dir;
    engine::Messenger messenger;
    // The messenger that was current before the scene, kept so that the destructor can put it
    // back.
    engine::Messenger* previous = nullptr;
    std::unique_ptr<SceneLibrary> library;
    NotebookPtr notebook;
    // Declared after the library and the notebook because it works on both; the library is passed
    // to it as a plain pointer.
    std::unique_ptr<RecordingSession> session;
    // Links the two recorder calls: start stores it, stop writes the file there and returns it.
    QString path;
};

// Replaces the notebook's list with three recordings, oldest first, of 1:02, 22:20 and 3:05
// minutes. Only the middle one has text, so the panel shows both kinds.
void threeRecordings(const NotebookPtr& notebook) {
    notebook->recordings = {record(QStringLiteral("a"), QStringLiteral("2024-04-28T16:40:00.000"), 62, {}),
                            record(QStringLiteral("b"), QStringLiteral("2024-04-30T10:15:00.000"), 1340,
                                   QStringLiteral("二次関数の復習")),
                            record(QStringLiteral("c"), QStringLiteral("2024-05-01T09:05:00.000"), 185, {})};
}

// A card on the desk colour, the panel or dialog inside, at the size of a popover.
class Desk : public QWidget {
public:
    // Becomes the parent of the scene's data, so the session and the plug-in handlers stay alive
    // as long as the desk is shown.
    Desk(QWidget* content, QSize cardSize, RecordingSceneData* data) : content_(content), cardSize_(cardSize) {
        data->setParent(this);
        card_ = new QWidget(this);
        auto* layout = new QVBoxLayout(card_);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new NotesCardTheme(content));
    }

protected:
    // The card keeps its size and is centred again whenever the desk changes: on a desk 1000 px
    // wide, a 420 px card starts at 290.
    void resizeEvent(QResizeEvent*) override {
        card_->setGeometry(QRect(QPoint((width() - cardSize_.width()) / 2, (height() - cardSize_.height()) / 2), cardSize_));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Asked at every paint, so the colours follow a change of theme.
        const bool dark = series::SeriesTheme::isDark(this);
        p.fillRect(rect(), dark ? QColor(0xFF101417) : QColor(0xFFE9EEF1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        // The same shape 4 px lower, painted before the card so that only its lower rim shows as a
        // shadow.
        p.drawRoundedRect(QRectF(card_->geometry()).translated(0, 4), 16, 16);
        p.setBrush(dark ? QColor(0xFF1C2126) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(card_->geometry()), 16, 16);
    }

private:
    QWidget* content_;
    QSize cardSize_;
    QWidget* card_;
};

// The order matters: the session first learns whether there is an input, then the callback brings
// it into the wanted state, and only then is the panel built on it. The reported sound levels come
// last, when there is a panel to receive them.
QWidget* panelScene(bool input, const std::function<void(RecordingSceneData&, RecordingSession&)>& prepare) {
    auto* data = new RecordingSceneData(input);
    RecordingSession& session = data->open();
    // The answer about the input arrives later than the session, so this waits until the two
    // agree, for at most 2 seconds.
    gallery::waitFor([&] { return session.inputAvailable() == input; }, 2000);
    prepare(*data, session);
    auto* panel = new RecorderPanel(&session);
    // What the meter heard last.
    for (double level : {-42.0, -30.0, -18.0, -24.0, -12.0})
        Q_EMIT session.recorder().level(level);
    return new Desk(panel, QSize(420, 600), data);
}

}  // namespace

GALLERY_SCENE("recorder-panel") {
    return panelScene(true, [](RecordingSceneData& data, RecordingSession&) { threeRecordings(data.notebook); });
}

GALLERY_SCENE("recorder-panel-recording") {
    return panelScene(true, [](RecordingSceneData& data, RecordingSession& session) {
        threeRecordings(data.notebook);
        // Waits for the start to finish, so the panel is built on a session that is already
        // recording.
        gallery::settleFuture(session.start());
    });
}

GALLERY_SCENE("recorder-panel-retry") {
    return panelScene(true, [](RecordingSceneData& data, RecordingSession& session) {
        threeRecordings(data.notebook);
        session.setNoiseStrength(0);
        gallery::settleFuture(session.start());
        // Switched off between start and stop, so the recording begins normally and only the save
        // at its end fails, which leaves it waiting for a retry.
        data.library->saves = false;
        gallery::settleFuture(session.stop());
    });
}

GALLERY_SCENE("recorder-panel-no-input") {
    // Nothing to prepare: the recorder's answer that it has no input is the whole state, and the
    // notebook has no recordings.
    return panelScene(false, [](RecordingSceneData&, RecordingSession&) {});
}

// Unlike the panel scenes, this one fills the notebook before the session is opened. Without a
// transcript, the same recording gets empty text and no segments.
static QWidget* detailScene(bool transcript) {
    auto* data = new RecordingSceneData(true);
    boost::json::array segments;
    const char* texts[] = {"今日は二次関数の復習です。", "頂点の座標を求めるには、式を平方完成します。",
                           "y = x² − 4x + 3 は y = (x − 2)² − 1 になります。", "だから頂点は (2, −1) です。",
                           "次に、軸の方程式を確認しましょう。"};
    // A segment starts every 4 seconds and lasts 3, so there is a second of silence between them.
    // The last one runs from 16000 to 19000 ms, well within the recording's 185 seconds.
    for (int i = 0; i < 5; ++i)
        segments.push_back(boost::json::object{{"ms", i * 4000}, {"endMs", i * 4000 + 3000}, {"text", texts[i]}});
    data->notebook->recordings = {record(QStringLiteral("c"), QStringLiteral("2024-05-01T09:05:00.000"), 185,
                                         transcript ? QStringLiteral("今日は二次関数の復習です。…") : QString(),
                                         transcript ? segments : boost::json::array())};
    RecordingSession& session = data->open();
    // The check has to be finished before the dialog is built, as the dialog is made from the
    // session's state.
    gallery::settleFuture(session.check());
    // Index 0 is the only recording in the list.
    auto* detail = new RecordingDetail(&session, 0, {});
    return new Desk(detail, QSize(560, 640), data);
}

GALLERY_SCENE("recording-detail-transcript") { return detailScene(true); }

GALLERY_SCENE("recording-detail-unsupported") { return detailScene(false); }

namespace {
// A session that records nothing: enough for the recording cell.
class IdleRecording final : public EditorRecording {
public:
    // The id and the elapsed time are absent to match: without a running recording there is
    // neither.
    bool recording() const override { return false; }
    std::optional<QString> recordingId() const override { return std::nullopt; }
    std::optional<qint64> elapsedMs() const override { return std::nullopt; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    // Already finished and successful, so an editor that waits for it can go on at once.
    QFuture<bool> finish() override { return engine::readyFuture(true); }
    void dispose() override {}
};
}  // namespace

GALLERY_SCENE("editor-transcript-demo") {
    // The factory is static, so it is set just before the editor is constructed and emptied right
    // after. Scenes built later then do not get the idle recording.
    EditorRecording::setFactory([](const NotebookPtr&, Library*, EditorRecording::Callbacks) {
        return std::make_unique<IdleRecording>();
    });
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* screen = new QWidget(host);
    screen->setGeometry(QRect(QPoint(), scene.size));
    series::SeriesMedia::track(screen);
    // A guarded pointer, because settle runs later and the editor belongs to its parent widget; if
    // it has been deleted by then, settle does nothing.
    QPointer<EditorScreenState> editor = new EditorScreenState(EditorScreen{.notebook = welcomeNotebook()}, screen);
    EditorRecording::setFactory({});
    editor->setGeometry(screen->rect());
    scene.settle = [editor, driver = scene.driver] {
        if (!editor)
            return;
        // Two taps on the recording cell type the demonstration; the scene shows it part-way.
        testing_support::ManualAppClock clock;
        // The second tap follows 100 ms after the first on the manual clock, so the pair does not
        // depend on how fast the machine is.
        EditorRecordingHooks::of(*editor).recordingTap();
        clock.advance(100);
        EditorRecordingHooks::of(*editor).recordingTap();
        // 2700 ms in all, which stops the typing part-way. The clock moves the text, while the
        // driver below moves the animations.
        clock.advance(45 * 60);
        editor->setState();
        // Time and glass are settled twice, so that what the first round sets off has also come to
        // rest in the picture.
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}
