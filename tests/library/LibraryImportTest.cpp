// "読み込む" and received files on a running library screen, with the file dialog and
// the received-files channel answered by a fake platform.

#include "library/CvPasswordPrompt.h"
#include "library/LibraryHiddenGate.h"
#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "library/NotesEditorRoute.h"
#include "documents/CvLeafCodec.h"
#include "documents/IncomingNotes.h"
#include "documents/NoteFileImport.h"
#include "model/Ids.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include "ManualLibraryClock.h"
#include "documents/DocumentTestSupport.h"
#include "documents/PdfCraft.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"
#include "engine/Futures.h"

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using library_testing::ManualLibraryClock;

const QString kFileSelector = QString::fromLatin1(engine::channels::kFileSelector);
const QString kDocuments = QString::fromLatin1(IncomingNotes::kChannel);

// Builds the bytes of a note file in memory from a new notebook with this title. Passing a
// password gives the protected form that makes the import show its prompt.
QByteArray cvleaf(const QString& title, std::optional<QString> password = std::nullopt) {
    boost::json::object note = Notebook(title).toJson();
    return CvLeafCodec::encode(note, doctest::pngThumbnail(), password, QStringLiteral("icon"));
}

// Every snack bar shown while it lives, whether or not its time has run out since.
class NoticeLog : public QObject {
public:
    // A filter on the application object sees the events of all widgets, so bars are caught
    // wherever they are created. The destructor removes it again, so nothing is logged between
    // tests.
    NoticeLog() { qApp->installEventFilter(this); }
    ~NoticeLog() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* bar = qobject_cast<NotesSnackBar*>(watched); bar && !bar->property("logged").toBool()) {
                // The mark stays on the bar itself, so one that is hidden and shown again is
                // counted once. Its message is recorded as it stands at the first showing.
                bar->setProperty("logged", true);
                shown << bar->message();
            }
        // The event is only observed; returning true would keep the bar from receiving it.
        return false;
    }
};

class LibraryImportTest : public ::testing::Test {
protected:
    NoticeLog log;
    testing_support::FakePlatform platform;
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    ManualLibraryClock clock;
    NotesAppearance appearance;
    // The answer given when the screen asks whether its route is on top. False plays the case of
    // another page covering the library.
    std::optional<bool> routeCurrent = true;
    // Notebooks for which an editor page was requested, in order.
    QList<NotebookPtr> opened;
    std::shared_ptr<Library> library;
    std::unique_ptr<series::SeriesNavigator> navigator;
    // Becomes null by itself when the navigator deletes the screen.
    QPointer<LibraryScreen> screen;
    // Paths the fake file dialog will return. An empty list plays a cancelled dialog.
    QStringList picked;
    // What the platform holds for the application, and what it was told.
    QList<QCborValue> waiting;
    // Ids in the order the application acknowledged them.
    QStringList acknowledged;
    int fetching = 0;       // fetches not yet answered by an acknowledgement
    bool overlapped = false;

    void SetUp() override {
        appearance.setSupportFolder(support);
        appearance.handedness = QStringLiteral("right");
        // The lifecycle object is shared by the whole process, so each test starts by putting it
        // into the resumed state.
        series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
        // The handler reads picked when the call arrives, so a test may fill it after start().
        platform.answer(kFileSelector, [this](const engine::MethodCall&) {
            QCborArray paths;
            for (const QString& path : std::as_const(picked))
                paths.append(path);
            // A cancelled dialog answers with a null value, not with an empty array.
            return engine::MethodResult::success(picked.isEmpty() ? QCborValue(nullptr) : QCborValue(paths));
        });
        // Plays the queue of received files. "next" hands out the front entry without removing it;
        // any other method counts as an acknowledgement and removes the entry with that id. An
        // entry that is never acknowledged would therefore be handed out again and block those
        // behind it.
        platform.answer(kDocuments, [this](const engine::MethodCall& call) {
            if (call.method == QLatin1String("next")) {
                // A second fetch before the first is acknowledged means that two passes ran at
                // once. The flag is never cleared, so one overlap is enough to be noticed at the
                // end.
                overlapped = overlapped || fetching > 0;
                if (waiting.isEmpty())
                    return engine::MethodResult::success(QCborValue(nullptr));
                // Counted only when an entry is handed out, since the null answer of an empty
                // queue is never acknowledged.
                ++fetching;
                return engine::MethodResult::success(waiting.front());
            }
            --fetching;
            acknowledged << call.arguments.toString();
            for (qsizetype i = 0; i < waiting.size(); ++i)
                if (waiting[i].toMap().value(QStringLiteral("id")).toString() == call.arguments.toString())
                    waiting.removeAt(i);
            return engine::MethodResult::success();
        });
    }

    void TearDown() override {
        // The navigator goes first because its page uses the library. The gate is process-wide and
        // is emptied for the next test. Posted events are drained while the fixture's members
        // still exist, as handlers may refer to them.
        navigator.reset();
        library.reset();
        LibraryHiddenGate::install({});
        testing_support::drainPostedEvents();
    }

    // Builds the library and its screen, shows them and waits until the screen reports that it is
    // ready. The returned state belongs to the screen and is valid only until TearDown() drops the
    // navigator.
    LibraryScreenState& start() {
        LocalStoreOptions storeOptions;
        // The path is copied into the function, so the store does not depend on the fixture for
        // it.
        storeOptions.supportFolder = [path = support] { return path; };
        LibraryOptions libraryOptions;
        libraryOptions.store = std::make_shared<LocalStore>(std::move(storeOptions));
        libraryOptions.clock = [this] {
            // The clock counts milliseconds and the library wants microseconds, hence the factor
            // of 1000.
            return LocalDateTime::fromEpochMicroseconds(clock.now().toMSecsSinceEpoch() * 1000);
        };
        libraryOptions.welcomeNotebook = [] {
            auto starter = std::make_shared<Notebook>(QStringLiteral("starter"));
            // The starter notebook is already purged, so live() leaves it out and each test counts
            // from zero.
            starter->deleted = true;
            starter->purged = true;
            return starter;
        };
        library = std::make_shared<Library>(std::move(libraryOptions));
        LibraryScreenOptions options;
        options.library = library;
        options.clock = &clock;
        options.appearance = &appearance;
        LibraryServices services;
        services.editorPage = [this](const std::shared_ptr<Library>&, const NotebookPtr& notebook, int, bool) {
            // Records the request and returns a plain label, so opening a notebook can be checked
            // without a real editor.
            opened.append(notebook);
            return new QLabel(QStringLiteral("editor"));
        };
        options.services = services;
        // Reads the member at each call, so a test can cover and uncover the screen while it runs.
        options.routeCurrent = [this] { return routeCurrent; };
        options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return engine::readyFuture(); };
        navigator = std::make_unique<series::SeriesNavigator>();
        navigator->resize(1000, 800);
        navigator->overlay();
        navigator->show();
        // The options are captured by value because the page builder may outlast this function's
        // locals.
        navigator->push(new series::SeriesPageRoute([this, options](series::SeriesRoute&) {
            screen = new LibraryScreen(options);
            return screen.data();
        }));
        // ASSERT macros return without a value, so a function with a result has to use EXPECT
        // here.
        EXPECT_TRUE(testing_support::waitUntil([&] { return screen && screen->state().ready; }));
        testing_support::drainPostedEvents();
        return screen->state();
    }

    // Writes a file into the temporary folder and returns its path. A size of 0 or more then sets
    // the length, which gives a very large file without its bytes being built in memory; the
    // default of -1 leaves the length alone.
    QString file(const QString& name, const QByteArray& bytes, qint64 size = -1) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        if (size >= 0)
            QFile::resize(path, size);
        return path;
    }

    QStringList notices() const { return log.shown; }

    QList<NotebookPtr> live() const {
        QList<NotebookPtr> found;
        for (const NotebookPtr& notebook : library->notebooks())
            if (!notebook->purged)
                found << notebook;
        return found;
    }

    void runImport(LibraryScreenState& state) {
        // Draining after the wait lets work that the import has posted, such as notices, run
        // before a test looks at the result.
        testing_support::waitFor(state.import(), 60000);
        testing_support::drainPostedEvents();
    }

    // The password prompt once it is shown.
    QLineEdit* passwordField() const {
        // Searches all widgets of the application, so it does not matter which window holds the
        // prompt. Hidden ones are passed over. The cast relies on this object name being given to
        // a line edit only.
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("cv-password-input") && widget->isVisible())
                return static_cast<QLineEdit*>(widget);
        return nullptr;
    }
};

TEST_F(LibraryImportTest, OnePdfBecomesANotebookThatOpensWithoutACount) {
    LibraryScreenState& state = start();
    const QByteArray pdf = doctest::craftPdf({doctest::CraftedPdfPage{QSizeF(200, 300)}});
    // The capital extension must be accepted too, and the title is the file name without it.
    picked = {file(QStringLiteral("Lecture.PDF"), pdf)};
    runImport(state);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0]->title, QStringLiteral("Lecture"));
    // The editor opens after the import, so it is waited for. A single notebook that opens needs
    // no notice.
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0]->id(), live()[0]->id());
    EXPECT_TRUE(notices().isEmpty()) << notices().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryImportTest, FailuresAreListedByNameAndTheOthersStillCome) {
    LibraryScreenState& state = start();
    // Starts in another view to show that an ordinary import switches to all notes, where the new
    // notebook can be seen.
    state.view = LibraryScreenState::kFavorites;
    picked = {file(QStringLiteral("good.cvleaf"), cvleaf(QStringLiteral("良い"))),
              file(QStringLiteral("bad.cvl"), "{\"schema\":1,\"title\":\"x\",\"pages\":[]}"),
              file(QStringLiteral("big.cvleaf"), "PK", kMaxNoteFileBytes + 1)};
    runImport(state);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0]->title, QStringLiteral("良い"));
    // Both failures share one bar, a line for each in the order picked, and the file that
    // succeeded is not mentioned.
    EXPECT_EQ(notices(), QStringList{QStringLiteral("bad.cvl: ページがありません。\nbig.cvleaf: ノートファイルが大きすぎます")});
    EXPECT_EQ(state.view, LibraryScreenState::kAllNotes);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LibraryImportTest, SeveralFilesGiveTheCountAndTheHiddenViewKeepsThemHidden) {
    LibraryScreenState& state = start();
    state.view = LibraryScreenState::kHidden;
    // The import started from the hidden view must mark what it brings in as hidden and stay in
    // that view; otherwise private notes would appear in the open list.
    state.hiddenDestination = true;
    picked = {file(QStringLiteral("a.cvleaf"), cvleaf(QStringLiteral("A"))),
              file(QStringLiteral("b.zip"), cvleaf(QStringLiteral("B")))};
    runImport(state);
    ASSERT_EQ(live().size(), 2);
    for (const NotebookPtr& notebook : live())
        EXPECT_TRUE(notebook->hidden) << notebook->title.toStdString();
    EXPECT_EQ(state.view, LibraryScreenState::kHidden);
    EXPECT_EQ(notices(), QStringList{QStringLiteral("2冊を読み込みました")});
}

TEST_F(LibraryImportTest, TheButtonImportsAndIsOffWhileBusy) {
    LibraryScreenState& state = start();
    picked = {};
    QWidget* button = nullptr;
    for (QWidget* widget : screen->findChildren<QWidget*>())
        if (widget->property("key").toString() == QLatin1String("library-import") ||
            widget->objectName() == QLatin1String("library-import"))
            button = widget;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The click returns before the dialog has been requested, so the call is waited for.
    ASSERT_TRUE(testing_support::waitUntil([&] { return platform.calls(kFileSelector).size() == 1; }));
    const QCborMap arguments = platform.calls(kFileSelector)[0].arguments.toMap();
    QStringList extensions;
    // Flattens the extensions of all type groups, so the check covers their order but not how they
    // are grouped.
    for (const QCborValue& type : arguments.value(QStringLiteral("acceptedTypes")).toArray())
        for (const QCborValue& extension : type.toMap().value(QStringLiteral("extensions")).toArray())
            extensions << extension.toString();
    EXPECT_EQ(extensions, (QStringList{QStringLiteral("pdf"), QStringLiteral("cvl"), QStringLiteral("cvleaf"),
                                       QStringLiteral("zip")}));
    EXPECT_EQ(platform.calls(kFileSelector)[0].method, QStringLiteral("openFiles"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !state.busy; }));
    // While busy, a second import does nothing.
    state.busy = true;
    // The future must still finish, and the number of dialog calls stays at 1.
    testing_support::waitFor(state.import());
    EXPECT_EQ(platform.calls(kFileSelector).size(), 1);
    state.busy = false;
}

TEST_F(LibraryImportTest, AProtectedFileAsksItsPassword) {
    LibraryScreenState& state = start();
    const QString path = file(QStringLiteral("secret.cvleaf"), cvleaf(QStringLiteral("秘密"), QStringLiteral("kagi")));
    struct Case {
        std::optional<QString> typed;  // none: cancelled
        QStringList notices;
        // Counts all notebooks so far, not those of one case. The library is kept between cases,
        // so the successful one comes last.
        int notebooks;
    };
    const Case cases[] = {
        {std::nullopt, {}, 0},
        {QStringLiteral("wrong"), {QStringLiteral("secret.cvleaf: パスワードが違うか、ファイルが破損・変更されています。")}, 0},
        {QStringLiteral("kagi"), {}, 1},
    };
    for (const Case& c : cases) {
        picked = {path};
        // Not awaited yet: the import cannot finish until the prompt is answered.
        const QFuture<void> importing = state.import();
        ASSERT_TRUE(testing_support::waitUntil([&] { return passwordField() != nullptr; }, 60000));
        // The field is held weakly: a prompt can be taken down while the test waits.
        QPointer<QLineEdit> field = passwordField();
        EXPECT_TRUE(testing_support::waitUntil([&] { return field && field->hasFocus(); }));
        ASSERT_TRUE(field);
        if (c.typed) {
            QTest::keyClicks(field, *c.typed);
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            for (QWidget* widget : QApplication::allWidgets())
                if (widget->objectName() == QLatin1String("cv-password-cancel") && widget->isVisible())
                    QTest::mouseClick(widget, Qt::LeftButton);
        }
        // A wrong password ends the import with a notice instead of asking again, so a single
        // answer is enough in every case.
        testing_support::waitFor(importing, 60000);
        testing_support::drainPostedEvents();
        // The next case looks for its own prompt, not for this one while it closes.
        ASSERT_TRUE(testing_support::waitUntil([&] { return passwordField() == nullptr; }, 60000));
        EXPECT_EQ(notices(), c.notices) << c.typed.value_or(QStringLiteral("<cancel>")).toStdString();
        EXPECT_EQ(live().size(), c.notebooks);
        // The log gathers over the whole test, so it is emptied for the next case to compare only
        // its own notices.
        log.shown.clear();
    }
}

TEST_F(LibraryImportTest, ReceivedFilesAreTakenAsCopiesAndEachIsAcknowledgedOnce) {
    LibraryScreenState& state = start();
    // One entry that the platform could not read, one good note and one whose bytes are no note
    // file.
    waiting = {QCborMap{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("error"), QStringLiteral("eacces")}},
               QCborMap{{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("bytes"), cvleaf(QStringLiteral("届いた"))}},
               QCborMap{{QStringLiteral("id"), QStringLiteral("3")}, {QStringLiteral("bytes"), QByteArray("garbage")}}};
    // Two announcements at once: one pass drains everything, and passes never overlap.
    for (int i = 0; i < 2; ++i)
        platform.messenger().invoke(QString::fromLatin1(IncomingNotes::kEventsChannel), QStringLiteral("available"));
    // The third acknowledgement alone is not the end, because the pass still has to find the queue
    // empty; receiving tells when it has finished.
    ASSERT_TRUE(testing_support::waitUntil([&] { return acknowledged.size() == 3 && !state.receiving; }, 60000));
    testing_support::drainPostedEvents();
    // Entries that failed are acknowledged as well; otherwise the first one would keep coming back
    // and the good note would never be reached.
    EXPECT_EQ(acknowledged, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0]->title, QStringLiteral("届いた"));
    const QStringList shown = notices();
    EXPECT_TRUE(shown.contains(LibraryScreenState::kReceivedUnreadable));
    EXPECT_TRUE(shown.contains(LibraryScreenState::kReceivedCopy));
    // Three entries give three notices. The sentence for the garbage bytes is not compared, only
    // counted.
    EXPECT_EQ(shown.size(), 3) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryImportTest, AnArrivalWhileCoveredIsAnnouncedAndWaits) {
    LibraryScreenState& state = start();
    routeCurrent = false;
    waiting = {QCborMap{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("bytes"), cvleaf(QStringLiteral("後で"))}}};
    testing_support::waitFor(
        platform.messenger().invoke(QString::fromLatin1(IncomingNotes::kEventsChannel), QStringLiteral("available")));
    testing_support::drainPostedEvents();
    EXPECT_EQ(notices(), QStringList{LibraryScreenState::kFilesReceived});
    // Nothing may be acknowledged while the screen is covered, so the entry stays with the
    // platform and is not lost.
    EXPECT_TRUE(acknowledged.isEmpty());
    routeCurrent = true;
    // The test starts the pass itself once the screen is on top again, and the waiting entry is
    // then taken.
    testing_support::waitFor(state.receiveFiles(), 60000);
    EXPECT_EQ(acknowledged, QStringList{QStringLiteral("1")});
    EXPECT_EQ(live().size(), 1);
}

TEST_F(LibraryImportTest, AReceivedNoteWhoseNewIdIsTakenIsRefusedWithItsSentence) {
    LibraryScreenState& state = start();
    // Every id drawn from now on is the same, so the second note collides with the first.
    notes::setIdSourceForTesting([] { return QStringLiteral("1700000000000001"); });
    waiting = {QCborMap{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("bytes"), cvleaf(QStringLiteral("一冊目"))}},
               QCborMap{{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("bytes"), cvleaf(QStringLiteral("二冊目"))}}};
    testing_support::waitFor(state.receiveFiles(), 60000);
    testing_support::drainPostedEvents();
    // The source is process-wide. It is reset before the assertions because a failed ASSERT would
    // leave the test early and skip the reset.
    notes::setIdSourceForTesting(nullptr);
    // The refused note is acknowledged too, so it is not offered again.
    EXPECT_EQ(acknowledged, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0]->title, QStringLiteral("一冊目"));
    EXPECT_EQ(notices(), (QStringList{LibraryScreenState::kReceivedCopy, LibraryScreenState::kReceivedDuplicate}));
}

}  // namespace
