// What the program receives from outside: arguments sorted by kind, the received-files
// and shortcuts plug-ins, the desktop entry and file type, and one running program per
// user (the probe program started twice).

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/DesktopEntry.h"
#include "runner/RunnerInbox.h"
#include "runner/SingleInstance.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillvane {
namespace {

// An engine with the received-files and shortcuts plug-ins over a clean inbox, and the
// user's data folder pointed at a temporary one.
struct PluginHost {
    // Declared before the engine, which is given its path; members go in reverse order, so the
    // folder is removed after the engine is gone.
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor body replaces the variable.
    QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    engine::Engine engine{engine::EngineProject(dir.path())};
    // Calls from all three event channels, in order of arrival.
    QList<engine::MethodCall> announcements;

    // The data folder is redirected before the plug-ins are registered, so that they do not see
    // the user's own. The inbox belongs to the process, and clearing it first keeps items of an
    // earlier test from being announced here.
    PluginHost() {
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        RunnerInbox::instance().clear();
        RegisterAppLinksPlugin(engine.registrarForPlugin(QStringLiteral("AppLinksPlugin")));
        RegisterDocumentsPlugin(engine.registrarForPlugin(QStringLiteral("DocumentsPlugin")));
        RegisterShortcutsPlugin(engine.registrarForPlugin(QStringLiteral("ShortcutsPlugin")));
        for (const char* channel : {engine::channels::kDocumentsEvents, engine::channels::kShortcutsEvents,
                                    engine::channels::kAppLinksEvents})
            engine.messenger().setMethodHandler(QString::fromLatin1(channel),
                                                [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                                    announcements.append(call);
                                                    reply(engine::MethodResult::success());
                                                });
    }
    ~PluginHost() {
        RunnerInbox::instance().clear();
        // A null value means the variable was not set, which differs from set but empty. Each case
        // is restored as it was.
        if (previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }

    // A generous wait: a reply carrying the 64 MB at the cap is slow to copy on a loaded
    // machine under the sanitizers.
    engine::MethodResult call(const char* channel, const char* method, const QCborValue& arguments = {}) {
        return testing_support::waitFor(
            engine.messenger().invoke(QString::fromLatin1(channel), QString::fromLatin1(method), arguments), 60000);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    QStringList methods() const {
        QStringList names;
        for (const engine::MethodCall& call : announcements)
            names << call.method;
        return names;
    }
};

// desktop-file-validate's verdict on the entry: empty when it is valid.
QString validationErrors(const QString& path) {
    QProcess validate;
    // A tool that is not installed also ends in the text below, so a machine without it fails the
    // test instead of passing it unchecked.
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not end");
    const QString output = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // The exit code decides: remarks printed along with code 0 are dropped, and with another code
    // they become the message of the failed comparison.
    return validate.exitCode() == 0 ? QString() : output + QStringLiteral(" (exit ") + QString::number(validate.exitCode()) + QLatin1Char(')');
}

// A missing file and an empty one both give an empty text, which lets a caller poll a file that is
// not written yet. Tests that need to know whether a file exists ask for that separately.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Receiving, ArgumentsGoByKind) {
    struct Case {
        const char* argument;
        ArgumentKind kind;
    };
    // "C:/notes" could be read as an address with the scheme "c" but must count as a file. Within
    // the program's own scheme the part after the slashes decides: "open" is a shortcut, whatever
    // the case of the scheme, and "device-login" is a link for the application. A file address
    // naming another host is ignored.
    const Case cases[] = {
        {"notes.cvleaf", ArgumentKind::File},
        {"/home/u/ノート.cvleaf", ArgumentKind::File},
        {"file:///home/u/a%20b.cvleaf", ArgumentKind::File},
        {"C:/notes/a.cvleaf", ArgumentKind::File},
        {"corvellenotes://open?note=1&page=2", ArgumentKind::ShortcutLink},
        {"CorvelleNotes://open?note=1", ArgumentKind::ShortcutLink},
        {"corvellenotes://device-login/abc?ticket=x", ArgumentKind::AppLink},
        {"corvelle-notes://device-login/abc", ArgumentKind::AppLink},
        {"corvelle-notes://oauth?provider=google&code=x", ArgumentKind::AppLink},
        {"https://example.com/x", ArgumentKind::AppLink},
        {"", ArgumentKind::Ignored},
        {"--second", ArgumentKind::Ignored},
        {"file://otherhost/a.cvleaf", ArgumentKind::Ignored},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArgumentKindOf(QString::fromUtf8(c.argument)), c.kind) << c.argument;
}

TEST(Receiving, FilesAreReadWithACapAcknowledgedOnceAndAnnounced) {
    PluginHost host;
    const QString small = host.file(QStringLiteral("small.cvleaf"), QByteArray("PK\x03\x04 note"));
    // The file is created empty and then grown to 1000 bytes over the cap, so the test need not
    // build that content in memory.
    host.file(QStringLiteral("huge.cvleaf"), QByteArray());
    QFile::resize(host.dir.filePath(QStringLiteral("huge.cvleaf")), kReceivedDocumentCap + 1000);
    // Relative names are resolved against the folder passed along with them. The third name has no
    // file behind it, and all three go in as one hand-over.
    RunnerInbox::instance().receive({QStringLiteral("small.cvleaf"), QStringLiteral("huge.cvleaf"),
                                     QStringLiteral("missing.cvleaf")},
                                    host.dir.path(), false);
    // Reading the 64 MB at the cap takes a while on a loaded machine under the sanitizers.
    ASSERT_TRUE(testing_support::waitUntil([&] { return host.methods().contains(QStringLiteral("available")); },
                                           60000));
    EXPECT_EQ(host.methods().count(QStringLiteral("available")), 1);  // one per hand-over

    QStringList ids;
    QList<QCborMap> answers;
    // "next" keeps giving the same file until its id is acknowledged, and a null value ends the
    // loop.
    for (;;) {
        const engine::MethodResult next = host.call(engine::channels::kDocuments, "next");
        ASSERT_TRUE(next.isSuccess());
        if (next.value().isNull())
            break;
        answers.append(next.value().toMap());
        ids << answers.back().value(QStringLiteral("id")).toString();
        // Asked again before the acknowledgement: the same file.
        EXPECT_EQ(host.call(engine::channels::kDocuments, "next").value().toMap().value(QStringLiteral("id")).toString(),
                  ids.back());
        // The acknowledgement removes the file, so the following "next" moves on to another.
        ASSERT_TRUE(host.call(engine::channels::kDocuments, "ack", ids.back()).isSuccess());
        // Ends the loop if an acknowledgement had no effect and the same file kept coming back.
        ASSERT_LE(ids.size(), 3);
    }
    ASSERT_EQ(answers.size(), 3);
    // Three answers with three different ids: no file was given out twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    EXPECT_EQ(answers[0].value(QStringLiteral("bytes")).toByteArray(), QByteArray("PK\x03\x04 note"));
    // The oversized file is cut at the cap and still delivered.
    EXPECT_EQ(answers[1].value(QStringLiteral("bytes")).toByteArray().size(), kReceivedDocumentCap);
    // A file that cannot be read keeps its place in the queue and carries an error in place of the
    // bytes.
    EXPECT_FALSE(answers[2].contains(QStringLiteral("bytes")));
    EXPECT_FALSE(answers[2].value(QStringLiteral("error")).isUndefined());
    EXPECT_TRUE(RunnerInbox::instance().documents().isEmpty());
    Q_UNUSED(small);
}

TEST(Receiving, LinksGoToShortcutsOrToTheLinkStream) {
    PluginHost host;
    // One hand-over with two links gives two announcements, "open" for the shortcut and "link" for
    // the other.
    RunnerInbox::instance().receive({QStringLiteral("corvellenotes://open?note=7"),
                                     QStringLiteral("corvellenotes://device-login/abc?ticket=t")},
                                    host.dir.path(), false);
    ASSERT_TRUE(testing_support::waitUntil([&] { return host.announcements.size() == 2; }));
    EXPECT_TRUE(host.methods().contains(QStringLiteral("open")));
    // The two travel on different channels, so the check goes by method name and assumes no order
    // between them.
    for (const engine::MethodCall& call : host.announcements) {
        if (call.method == QLatin1String("link")) {
            EXPECT_EQ(call.arguments.toString(), QStringLiteral("corvellenotes://device-login/abc?ticket=t"));
        }
    }
    // Reading a shortcut also removes it, without the acknowledgement that documents need: the
    // second "next" gives null.
    EXPECT_EQ(host.call(engine::channels::kShortcuts, "next").value().toString(),
              QStringLiteral("corvellenotes://open?note=7"));
    EXPECT_TRUE(host.call(engine::channels::kShortcuts, "next").value().isNull());
    // The link can still be asked for after it was announced.
    EXPECT_EQ(host.call(engine::channels::kAppLinks, "getLatestLink").value().toString(),
              QStringLiteral("corvellenotes://device-login/abc?ticket=t"));
}

// The page id holds a space and an ampersand, which have to be encoded in a link. The first item
// stands in both lists and must become a single action.
QString publication(const QString& title, const QString& revision = QStringLiteral("11")) {
    QJsonObject item{{QStringLiteral("note"), QStringLiteral("n1")}, {QStringLiteral("page"), QStringLiteral("p 1&x")},
                     {QStringLiteral("title"), title},          {QStringLiteral("number"), 2},
                     {QStringLiteral("at"), QStringLiteral("2025-03-01T12:00:00.000")},
                     {QStringLiteral("revision"), revision}};
    QJsonObject other = item;
    other.insert(QStringLiteral("page"), QStringLiteral("p2"));
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("opened"), QJsonArray{item}},
                                                       {QStringLiteral("edited"), QJsonArray{item, other}}})
                                 .toJson(QJsonDocument::Compact));
}

TEST(Receiving, PublishedShortcutsBecomeActionsOfAValidEntryRewrittenOnlyOnChange) {
    PluginHost host;
    const QString entry = UserDesktopEntryPath();
    // Checked before anything is published, so that the test cannot write to the user's real
    // entry.
    ASSERT_TRUE(entry.startsWith(host.dir.path()));
    const engine::MethodResult first =
        host.call(engine::channels::kShortcuts, "publish", publication(QStringLiteral("数学 \"ノート\"\n$HOME")));
    ASSERT_TRUE(first.isSuccess());
    ASSERT_TRUE(first.value().isString());
    EXPECT_EQ(validationErrors(entry), QString());
    const QString text = readText(entry);
    // Three listed items with one repeated make two actions.
    EXPECT_TRUE(text.contains(QStringLiteral("Actions=open-1;open-2;\n"))) << qPrintable(text);
    // Two encodings follow each other: "p 1&x" becomes "p%201%26x" as part of a link, and then
    // each percent sign is doubled, because a single one starts a field code in an Exec line. The
    // result is "p%%201%%26x".
    EXPECT_TRUE(text.contains(QStringLiteral("corvellenotes://open?note=n1&page=p%%201%%26x"))) << qPrintable(text);

    // The same items again: nothing is written.
    QFile::remove(entry);
    const engine::MethodResult second =
        host.call(engine::channels::kShortcuts, "publish", publication(QStringLiteral("数学 \"ノート\"\n$HOME")));
    ASSERT_TRUE(second.isSuccess());
    // Each publication gets a new value even when its items are unchanged; previews have to name
    // the latest one.
    EXPECT_NE(second.value().toString(), first.value().toString());
    EXPECT_FALSE(QFile::exists(entry));

    // A preview of the current publication becomes its action's icon.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x');
    // Generation, note, page and revision tie the picture to one published item. The entry removed
    // above is written again once the picture is accepted.
    QCborMap preview{{QStringLiteral("generation"), second.value()},
                     {QStringLiteral("note"), QStringLiteral("n1")},
                     {QStringLiteral("page"), QStringLiteral("p 1&x")},
                     {QStringLiteral("revision"), QStringLiteral("11")},
                     {QStringLiteral("image"), png}};
    ASSERT_TRUE(host.call(engine::channels::kShortcuts, "preview", preview).isSuccess());
    EXPECT_EQ(validationErrors(entry), QString());
    const QString withIcon = readText(entry);
    const qsizetype icon = withIcon.indexOf(QStringLiteral("Icon=") + UserProgramDataPath());
    ASSERT_GE(icon, 0) << qPrintable(withIcon);
    // The path starts after the five characters of "Icon=" and runs to the end of the line, hence
    // the 5 in both the start and the length.
    const QString iconPath = withIcon.mid(icon + 5, withIcon.indexOf(QLatin1Char('\n'), icon) - icon - 5);
    // Only the length is compared: readText decodes as UTF-8, which turns the first byte of the
    // signature into one replacement character, so the count stays at 8 + 100 = 108 while the
    // content does not.
    EXPECT_EQ(readText(iconPath).toLatin1().size(), png.size());

    // A stale generation or a picture that is no PNG changes nothing.
    QFile::remove(entry);
    // The value of the first publication was replaced by the second, so the preview is out of date
    // and the removed entry must stay away.
    preview.insert(QStringLiteral("generation"), first.value());
    host.call(engine::channels::kShortcuts, "preview", preview);
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(Receiving, TheInstalledEntryIsTheProgramsOwnAndTheFileTypeResolves) {
    QTemporaryDir dir;
    // The space in the path makes quoting necessary.
    const QString program = QStringLiteral("/opt/Quill vane/Quillvane");
    QString text = readText(QStringLiteral(QV_SOURCE_DIR "/runner/resources/quillvane.desktop.in"));
    // The template filled in by the installation and the text made by the program must be
    // identical, so a change to one has to be made in the other too.
    text.replace(QStringLiteral("@QV_EXEC@"), DesktopExecArgument(program));
    EXPECT_EQ(text, DesktopEntryText(program));
    const QString entry = dir.filePath(QStringLiteral("quillvane.desktop"));
    QFile out(entry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    // Closed before the check, so that the validator, a separate process, reads the complete text.
    out.close();
    EXPECT_EQ(validationErrors(entry), QString());

    // The file type, installed into a data folder of its own, read by a fresh process.
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/mime/packages"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/runner/resources/quillvane-mime.xml"),
                            data + QStringLiteral("/mime/packages/quillvane.xml")));
    // The tool builds the lookup files from the packages folder; copying the description alone
    // would not make the type known.
    ASSERT_EQ(QProcess::execute(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    // Without this variable the child would skip its test and still exit with 0, and the check
    // below would pass with nothing tested.
    environment.insert(QStringLiteral("QV_MIME_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Receiving.MimeChild"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// Run only as the child of the test above.
TEST(Receiving, MimeChild) {
    if (qEnvironmentVariableIsEmpty("QV_MIME_CHILD"))
        GTEST_SKIP() << "run by TheInstalledEntryIsTheProgramsOwnAndTheFileTypeResolves";
    // Matching by extension looks at the name only, so no such file has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("a.cvleaf"), QMimeDatabase::MatchExtension);
    EXPECT_EQ(type.name(), QStringLiteral("application/vnd.corvelle.cvleaf"));
    // Being a kind of zip lets programs that only know zip files recognise the type.
    EXPECT_TRUE(type.inherits(QStringLiteral("application/zip")));
}

TEST(Receiving, ExecArgumentsAreQuotedAndEscaped) {
    struct Case {
        const char* argument;
        const char* exec;
    };
    // A plain path stays as it is, a space brings quotes, and a percent sign is doubled. The last
    // case goes through two rounds: quoting puts a backslash before $, ", ` and \, and then every
    // backslash is doubled as in any string of the entry. So $ ends up behind two backslashes, and
    // one backslash becomes four.
    const Case cases[] = {
        {"/usr/lib/quillvane/Quillvane", "/usr/lib/quillvane/Quillvane"},
        {"/opt/my notes/Quillvane", "\"/opt/my notes/Quillvane\""},
        {"corvellenotes://open?note=1&page=a%2Fb", "\"corvellenotes://open?note=1&page=a%%2Fb\""},
        {"/a/$x\"`\\", "\"/a/\\\\$x\\\\\"\\\\`\\\\\\\\\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.exec)) << c.argument;
}

// A socket file that nobody listens on, as a program that died leaves it.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed as a whole, so the copied path is followed by a terminating zero; the length check
    // below is strict to leave room for it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Binding creates the file and nothing listens on it. Closing the descriptor does not remove
    // the file, which leaves the state a dead program leaves.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

TEST(Receiving, AStaleSocketIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    leaveStaleSocket(path);
    SingleInstance instance(path);
    // The leftover file would block a new bind at the same path, so becoming the primary and
    // listening shows that it was taken out of the way.
    EXPECT_EQ(instance.Start({}, dir.path()), SingleInstance::Outcome::Primary);
    EXPECT_TRUE(instance.listening());
}

// The program in a folder of its own with the probe application, started with its own
// runtime folder (where the socket lies) and data folder.
struct ProbeProgram {
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("received.txt"));

    // Lays out the folder as the program expects it: the engine library next to it under its own
    // file name, and the application as data/app.so.
    ProbeProgram() {
        QFile::copy(QStringLiteral(QV_PROGRAM_PATH), dir.filePath(QStringLiteral("Quillvane")));
        QFile::copy(QStringLiteral(QV_ENGINE_LIBRARY_PATH),
                    dir.filePath(QFileInfo(QStringLiteral(QV_ENGINE_LIBRARY_PATH)).fileName()));
        QDir(dir.path()).mkpath(QStringLiteral("data/assets"));
        QFile::copy(QStringLiteral(QV_PROBE_APP_PATH), dir.filePath(QStringLiteral("data/app.so")));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // Only the owner may enter, as the desktop rules for a runtime folder ask.
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Every start from one ProbeProgram shares the runtime folder, so a second process finds the
    // socket of the first. `expect` tells the probe how many files and links are to arrive; the
    // offscreen platform needs no display.
    std::unique_ptr<QProcess> start(const QStringList& arguments, int expect) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(dir.filePath(QStringLiteral("Quillvane")));
        process->setArguments(arguments);
        process->setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("share")));
        // All processes of one ProbeProgram are given the same report file, so the tests can count
        // what they wrote together.
        env.insert(QStringLiteral("QV_PROBE_RECEIVE"), out);
        env.insert(QStringLiteral("QV_PROBE_EXPECT"), QString::number(expect));
        process->setProcessEnvironment(env);
        process->start();
        return process;
    }

    QStringList lines() const { return readText(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// A run over a minute gives -1 and a crash gives -2, so neither can be taken for the 0 of a normal
// end. A killed process is waited for, so that it is gone before its object is destroyed.
int finish(QProcess& process) {
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

TEST(Receiving, ASecondStartHandsItsArgumentsToTheFirstAndEndsWithZero) {
    ProbeProgram program;
    QFile note(program.dir.filePath(QStringLiteral("a.cvleaf")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // Four signature bytes and three more make seven, the number expected in the "document 7"
    // line.
    note.write("PK\x03\x04-12");
    note.close();
    // Three items are expected: the file and the two links that the second start brings.
    auto first = program.start({}, 3);
    // The second start has to wait until the first is ready; otherwise it might become the primary
    // itself.
    ASSERT_TRUE(testing_support::waitUntil([&] { return program.lines().contains(QStringLiteral("ready")); }, 60000));
    auto second = program.start({QStringLiteral("a.cvleaf"), QStringLiteral("corvellenotes://open?note=5&page=6"),
                                 QStringLiteral("corvellenotes://device-login/x?ticket=y")},
                                0);
    // The second process ends first, having passed on its arguments, and the first ends after it
    // has received all three.
    EXPECT_EQ(finish(*second), 0);
    EXPECT_EQ(finish(*first), 0);
    const QStringList lines = program.lines();
    // A second "ready" would mean that the second process ran the application too.
    EXPECT_EQ(lines.count(QStringLiteral("ready")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("document 7"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("shortcut corvellenotes://open?note=5&page=6")));
    EXPECT_TRUE(lines.contains(QStringLiteral("link corvellenotes://device-login/x?ticket=y")));
}

TEST(Receiving, TwoStartsAtOnceEndWithOneProgram) {
    ProbeProgram program;
    QFile note(program.dir.filePath(QStringLiteral("b.cvleaf")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("PK\x03\x04");
    note.close();
    // Either process may win, so both get the same file and the same expected count.
    auto one = program.start({QStringLiteral("b.cvleaf")}, 1);
    auto two = program.start({QStringLiteral("b.cvleaf")}, 1);
    EXPECT_EQ(finish(*one), 0);
    EXPECT_EQ(finish(*two), 0);
    const QStringList lines = program.lines();
    // One "ready" means that one of them gave way, and its exit code must be 0 all the same.
    EXPECT_EQ(lines.count(QStringLiteral("ready")), 1) << lines.join(QLatin1Char('|')).toStdString();
    // The file has four bytes and is reported once, although both starts were given it.
    EXPECT_EQ(lines.count(QStringLiteral("document 4")), 1);
}

}  // namespace
}  // namespace quillvane
