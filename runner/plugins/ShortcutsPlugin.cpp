/*
 * Turns a JSON publication of recent pages into actions of the user's desktop entry and gives
 * those actions page pictures as icons. A publication is parsed into items, kept by a publisher
 * that the method handler owns, and written out with a token as the answer. A picture that arrives
 * later has to carry the newest token and match a published item; it is stored as a file, and the
 * entry is rewritten so that the action points at it. Links the program was started with take
 * another path, through the runner's inbox.
 */
#include "runner/DesktopEntry.h"
#include "runner/RunnerInbox.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace quillvane {

namespace {

// A preview larger than this is no page preview of ours.
constexpr qsizetype kMaxPreviewBytes = 4 * 1024 * 1024;
// Counted for "opened" and "edited" apart, so one publication gives at most 4 + 4 = 8 shortcuts.
constexpr int kMaxItemsPerList = 4;

// Note and page identify a shortcut; title and number just make its label, and revision tells
// which picture of the page is current.
struct ShortcutItem {
    QString note;
    QString page;
    QString title;
    qint64 number = 0;
    QString revision;
};

// The link a shortcut starts the program with; every id byte outside the unreserved set
// is percent-encoded, so the link carries no character the Exec line treats specially.
QString ShortcutLink(const ShortcutItem& item) {
    return QStringLiteral("corvellenotes://open?note=") + QString::fromLatin1(QUrl::toPercentEncoding(item.note)) +
           QStringLiteral("&page=") + QString::fromLatin1(QUrl::toPercentEncoding(item.page));
}

// Ids may hold characters that don't belong in a file name, so the name is a hash of them: 32 hex
// digits (the first 16 bytes of the SHA-256) plus ".png". The revision is part of the key, so a
// changed page gets a new file name and its old picture is no longer found.
QString PreviewFileName(const QString& note, const QString& page, const QString& revision) {
    const QByteArray key = (note + QLatin1Char('/') + page + QLatin1Char('/') + revision).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
           QStringLiteral(".png");
}

// Keeps the last published items between calls, since a preview is matched against them and
// Write() builds the whole entry from them.
class ShortcutsPublisher {
public:
    // Reads a publication; false when it is not one.
    bool Parse(const QString& text, QList<ShortcutItem>* items) const {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        // "opened" is read first, so its actions come first and its title, number and revision win
        // for a page that both lists name.
        for (const char* list : {"opened", "edited"}) {
            int taken = 0;
            for (const QJsonValue& value : document.object().value(QLatin1String(list)).toArray()) {
                // An element that is no object becomes an empty one here, and its empty note then
                // drops it below.
                const QJsonObject object = value.toObject();
                ShortcutItem item{object.value(QLatin1String("note")).toString(),
                                  object.value(QLatin1String("page")).toString(),
                                  object.value(QLatin1String("title")).toString().left(200),
                                  qint64(object.value(QLatin1String("number")).toDouble()),
                                  object.value(QLatin1String("revision")).toString().left(40)};
                // Items left out here use up no place in the list, because the count is raised
                // afterwards. An empty page id is accepted.
                if (item.note.isEmpty() || item.note.size() > 128 || item.page.size() > 128)
                    continue;
                // The fifth usable item makes the count 5 > 4 and ends this list. Duplicates count
                // too: if the first four edited pages were also opened, a fifth edited page is not
                // reached.
                if (++taken > kMaxItemsPerList)
                    break;
                // A page named by both lists is one shortcut.
                bool seen = false;
                for (const ShortcutItem& other : std::as_const(*items))
                    seen = seen || (other.note == item.note && other.page == item.page);
                if (!seen)
                    items->append(item);
            }
        }
        // An object without either list is still a publication: it yields no items and so clears
        // the actions.
        return true;
    }

    // Takes the items; the entry is rewritten only when they changed. Answers the
    // publication's token.
    QString Publish(QList<ShortcutItem> items) {
        // Raised even when the items are unchanged, so pictures made for an earlier publication
        // are refused from now on. The first token is "1".
        ++generation_;
        // Until a commit has succeeded the entry is written regardless of the comparison;
        // otherwise a first publication without items would equal the empty start state and write
        // nothing.
        if (!written_ || !SameItems(items, items_)) {
            items_ = std::move(items);
            Write();
        }
        return QString::number(generation_);
    }

    // Stores the picture as the icon of the item it shows.
    void Preview(const QCborMap& preview) {
        // A token that is missing or no string reads as empty text, which equals no number, so
        // such a picture is dropped as well.
        if (preview.value(QStringLiteral("generation")).toString() != QString::number(generation_))
            return;
        const QString note = preview.value(QStringLiteral("note")).toString();
        const QString page = preview.value(QStringLiteral("page")).toString();
        const QString revision = preview.value(QStringLiteral("revision")).toString();
        const QByteArray image = preview.value(QStringLiteral("image")).toByteArray();
        // Exactly 4 MiB still passes. Just the eight signature bytes are checked; the picture is
        // not decoded here.
        if (image.size() > kMaxPreviewBytes || !image.startsWith("\x89PNG\r\n\x1a\n"))
            return;
        // The revision has to match too: a picture of revision "a" is dropped once the item has
        // been published with "b".
        for (const ShortcutItem& item : std::as_const(items_)) {
            if (item.note != note || item.page != page || item.revision != revision)
                continue;
            const QString folder = UserProgramDataPath() + QStringLiteral("/shortcut-previews");
            // QSaveFile creates its temporary file beside the target, so the folder has to exist
            // first.
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + PreviewFileName(note, page, revision);
            // A picture that is already stored byte for byte causes no write of the file or the
            // entry.
            QFile existing(path);
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == image)
                return;
            existing.close();
            QSaveFile file(path);
            // The entry is rewritten after the commit because Write() looks for the picture on
            // disk and sets an icon only if the file is there.
            if (file.open(QIODevice::WriteOnly) && file.write(image) == image.size() && file.commit())
                Write();
            return;
        }
    }

    qint64 generation() const { return generation_; }

private:
    // Order counts, since it is the order of the actions: A, B against B, A is a change and
    // rewrites the entry.
    static bool SameItems(const QList<ShortcutItem>& a, const QList<ShortcutItem>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].note != b[i].note || a[i].page != b[i].page || a[i].title != b[i].title ||
                a[i].number != b[i].number || a[i].revision != b[i].revision)
                return false;
        return true;
    }

    // Rebuilds the complete entry from items_ and the pictures on disk, so it can be called after
    // a change to either.
    void Write() {
        const QString folder = UserProgramDataPath() + QStringLiteral("/shortcut-previews");
        QList<DesktopAction> actions;
        QStringList kept;
        for (const ShortcutItem& item : std::as_const(items_)) {
            const QString preview = PreviewFileName(item.note, item.page, item.revision);
            const QString previewPath = folder + QLatin1Char('/') + preview;
            const bool hasPreview = QFile::exists(previewPath);
            if (hasPreview)
                kept << preview;
            // Title "Algebra" with number 3 is labelled "Algebra（3ページ）". Without a stored picture
            // the icon path stays empty.
            actions.append(DesktopAction{QStringLiteral("%1（%2ページ）").arg(item.title).arg(item.number),
                                         ShortcutLink(item), hasPreview ? previewPath : QString()});
        }
        // Pictures of pages no longer offered go.
        QDir previews(folder);
        // The file name depends on the revision, so this also removes the picture of an older
        // revision of a page still offered. With no items, all PNG files in the folder go.
        for (const QString& name : previews.entryList({QStringLiteral("*.png")}, QDir::Files))
            if (!kept.contains(name))
                previews.remove(name);
        const QString path = UserDesktopEntryPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The previous entry stays in place until commit() replaces it, so a reader doesn't meet a
        // half-written one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(DesktopEntryText(QCoreApplication::applicationFilePath(), actions).toUtf8());
        // A failed commit leaves this false, and the next publication then writes again even if
        // its items are the same.
        written_ = file.commit();
    }

    QList<ShortcutItem> items_;
    qint64 generation_ = 0;
    bool written_ = false;
};

}  // namespace

// "publish" (the JSON text of the recent items) writes them as actions of the user's
// desktop entry and answers the publication's token; "preview" stores a page picture as
// its action's icon; "next" takes the oldest shortcut link the program was started
// with. A handed-over shortcut link is announced with "open" on the events channel.
void RegisterShortcutsPlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    // The handler's copy of this pointer keeps the publisher, with its items and token, alive
    // after registration returns.
    auto publisher = std::make_shared<ShortcutsPublisher>();
    messenger->setMethodHandler(
        QString::fromLatin1(engine::channels::kShortcuts),
        [publisher](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method == QLatin1String("publish")) {
                QList<ShortcutItem> items;
                if (!call.arguments.isString() || !publisher->Parse(call.arguments.toString(), &items)) {
                    reply(engine::MethodResult::error(QStringLiteral("bad-argument"),
                                                      QStringLiteral("publish takes the JSON text of the items")));
                    return;
                }
                reply(engine::MethodResult::success(publisher->Publish(std::move(items))));
            } else if (call.method == QLatin1String("preview")) {
                // A dropped picture is not reported: the reply is success either way.
                publisher->Preview(call.arguments.toMap());
                reply(engine::MethodResult::success());
            } else if (call.method == QLatin1String("next")) {
                const std::optional<QString> link = RunnerInbox::instance().takeShortcutLink();
                reply(engine::MethodResult::success(link ? QCborValue(*link) : QCborValue(nullptr)));
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
    // With the messenger as context object, the connection ends when the messenger is destroyed.
    // The event carries no link; "next" hands it out.
    QObject::connect(&RunnerInbox::instance(), &RunnerInbox::shortcutArrived, messenger, [messenger] {
        messenger->invokeMethod(QString::fromLatin1(engine::channels::kShortcutsEvents),
                                engine::MethodCall{QStringLiteral("open"), {}}, [](engine::MethodResult) {});
    });
}

}  // namespace quillvane
