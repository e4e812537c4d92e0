/*
 * Keeps the application's preferences in memory, moves them to and from one JSON file, and builds
 * the light and dark themes. Reads and writes run on a one-thread pool, and the tasks work on
 * copies of the folder and the encoded bytes, not on the object's fields. load() decodes into a
 * copy of the values and applies it unless an update() came first; update() normalises, encodes,
 * notifies and then queues the write. The theme and palette functions are static and use none of
 * this state.
 */
#include "shell/NotesAppearance.h"

#include "corvelle_ui/SeriesColors.h"
#include "design/NotesColors.h"
#include "engine/Async.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/ApplicationSupport.h"
#include "shell/PaletteOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace notes {

namespace {

const QString kAppearanceFileName = QStringLiteral("notes_appearance.json");

// The text of the preferences file; none when it is missing or cannot be read as text.
std::optional<QByteArray> readThroughStore(const QString& folder) {
    // The store lives just for this call. result() blocks the pool's thread until the read has
    // ended, so the next queued task cannot begin before it.
    LocalStore store(LocalStoreOptions{.supportFolder = [folder] { return folder; }});
    QFuture<std::optional<QString>> read = store.readAppearance();
    try {
        const std::optional<QString> text = read.result();
        if (!text)
            return std::nullopt;
        return text->toUtf8();
    } catch (...) {
        return std::nullopt;
    }
}

bool writeThroughStore(const QString& folder, const QByteArray& text) {
    // Without a folder there is nowhere to write, so the call reports a failure before a store is
    // made.
    if (folder.isEmpty())
        return false;
    LocalStore store(LocalStoreOptions{.supportFolder = [folder] { return folder; }});
    QFuture<void> write = store.writeAppearance(QString::fromUtf8(text));
    try {
        // Waiting rethrows an exception held by the future, which lands in the catch below. A
        // cancelled future may end without throwing, so it is asked about separately; true means
        // that neither happened.
        write.waitForFinished();
        return !write.isCanceled();
    } catch (...) {
        return false;
    }
}

}  // namespace

NotesAppearance& NotesAppearance::instance() {
    // A static local is initialised once even when threads race for it. The post routine calls
    // instance() again, which works because it runs when the application goes, long after this
    // pointer is set.
    static NotesAppearance* store = [] {
        auto* created = new NotesAppearance();
        // New notebooks of every catalogue take the default auto-save of the preferences.
        Library::setDefaultAutoSaveSource([created] { return created->defaultAutoSave; });
        // The single store lives as long as the process; a write still running when the
        // application goes is finished before anything it uses is torn down.
        qAddPostRoutine([] { instance().io_.waitForDone(); });
        return created;
    }();
    return *store;
}

// One thread turns the pool into a queue. With two, an older state could reach the file after a
// newer one.
NotesAppearance::NotesAppearance(QObject* parent) : QObject(parent) { io_.setMaxThreadCount(1); }

NotesAppearance::~NotesAppearance() { io_.waitForDone(); }

void NotesAppearance::resetForTesting() {
    io_.waitForDone();
    // The cast assigns the preference values alone, so the QObject part and the support folder
    // stay as they are. The wait above comes first so that no earlier write is still running once
    // the defaults are back.
    static_cast<AppearanceValues&>(*this) = AppearanceValues{};
    pensRevision = 0;
    loaded_ = false;
    writeBegun_ = false;
}

QString NotesAppearance::supportFolder() const {
    return supportFolder_.isEmpty() ? applicationSupportFolder() : supportFolder_;
}

QString NotesAppearance::filePath() const { return QDir(supportFolder()).filePath(kAppearanceFileName); }

QFuture<void> NotesAppearance::load() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // Taken on the calling thread, so a later setSupportFolder() does not redirect a read that is
    // already queued.
    const QString folder = supportFolder();
    QFuture<std::optional<QByteArray>> read = QtConcurrent::run(&io_, [folder] { return readThroughStore(folder); });
    engine::whenDone(read, QPointer<NotesAppearance>(this),
                     [this, promise](QFuture<std::optional<QByteArray>> finished) {
                         // A future can end without a result, and result() must not be asked then;
                         // such a read counts as a missing file.
                         const std::optional<QByteArray> text =
                             finished.isValid() && finished.resultCount() > 0 ? finished.result() : std::nullopt;
                         bool applied = false;
                         // Once update() has run, the fields are newer than the text read here, so
                         // the text is dropped.
                         if (text && !writeBegun_) {
                             // Decoding works on a copy: when it fails part of the way, the fields
                             // still hold what they held before.
                             AppearanceValues values = *this;
                             if (decodeAppearance(*text, values)) {
                                 static_cast<AppearanceValues&>(*this) = std::move(values);
                                 applied = true;
                             }
                         }
                         // The signal goes out before loaded_ is set, so a slot that asks loaded()
                         // during it still sees false. loaded_ becomes true and the future
                         // finishes even when nothing was applied.
                         if (applied)
                             Q_EMIT changed();
                         loaded_ = true;
                         promise->finish();
                     });
    return done;
}

QFuture<bool> NotesAppearance::update(bool notify, std::optional<ThemeMode> mode) {
    // Set before anything else, and also when the encoding is refused below, so a read that ends
    // later cannot overwrite the fields.
    writeBegun_ = true;
    normaliseAppearance(*this);
    if (mode)
        themeMode = *mode;
    // Encoded before the signal: a slot that changes fields while handling changed() does not
    // alter what this call writes.
    const std::optional<QByteArray> text = encodeAppearance(*this);
    if (notify)
        Q_EMIT changed();
    if (!text) {
        // A number that is not finite would make a file that cannot be read back.
        QPromise<bool> refused;
        // Started, given its result and finished in that order, so the caller gets a future that
        // is already done and holds false.
        refused.start();
        refused.addResult(false);
        refused.finish();
        return refused.future();
    }
    // The folder of this moment; the write waits for the earlier ones on the one thread.
    const QString folder = supportFolder();
    const QByteArray bytes = *text;
    return QtConcurrent::run(&io_, [folder, bytes] { return writeThroughStore(folder, bytes); });
}

QFuture<void> NotesAppearance::whenIdle() {
    // The pool runs one task at a time in queue order: an empty task ends after them.
    return QtConcurrent::run(&io_, [] {});
}

QList<quint32> NotesAppearance::gradientPaletteOrder(const QList<quint32>& colors) {
    // The namespace is spelled out because the bare name would find this member and call it
    // without end.
    return notes::gradientPaletteOrder(colors);
}

// Starts from the theme derived from the colour scheme, overrides single parts, and hands the
// outcome to NotesColors::theme() last, which therefore sees the overridden values.
series::Theme NotesAppearance::theme(series::Brightness brightness) {
    const bool dark = brightness == series::Brightness::Dark;
    const series::ColorScheme scheme = NotesColors::scheme(brightness);
    series::Theme t = series::Theme::fromScheme(scheme);
    t.switchTheme = series::SeriesColors::switches(brightness);
    const QRgb titleColor = dark ? 0xFFFFFFFF : 0xFF000000;
    // Sheets and page backgrounds swap roles between the modes: in the dark, sheets take the
    // scheme's surface above a black page; in the light, sheets are white above a page in the
    // surface colour.
    const QRgb sheetBackground = dark ? scheme.surface : 0xFFFFFFFF;
    constexpr QRgb kNoTint = 0x00000000;
    constexpr QRgb kClear = 0x00000000;

    t.dialogTheme.background = sheetBackground;
    t.dialogTheme.elevation = 4;
    // Colours are written alpha first: 0x26 is 38 of 255, a black of about 15 per cent. The card
    // shadow's 0x1F is 31 of 255, about 12 per cent.
    t.dialogTheme.shadowColor = 0x26000000;
    t.dialogTheme.surfaceTint = kNoTint;
    t.dialogTheme.cornerRadius = 16;
    t.dialogTheme.barrierColor = kClear;
    t.dialogTheme.titleStyle.size = 22;
    t.dialogTheme.titleStyle.weight = 600;
    t.dialogTheme.titleStyle.color = titleColor;
    t.dialogTheme.contentStyle.size = 14;
    t.dialogTheme.contentStyle.color = titleColor;

    t.bottomSheetTheme.background = sheetBackground;
    t.bottomSheetTheme.surfaceTint = kNoTint;
    t.bottomSheetTheme.barrierColor = kClear;
    t.bottomSheetTheme.topCornerRadius = 16;

    t.appBarTheme.background = dark ? 0xFF000000 : scheme.surface;
    t.appBarTheme.surfaceTint = kNoTint;

    t.filledButton.minimumSize = QSizeF(0, 48);
    t.filledButton.padding = QMarginsF(20, 12, 20, 12);
    t.filledButton.cornerRadius = 12;
    t.filledButton.labelSize = 14;
    t.filledButton.labelWeight = 600;

    t.outlinedButton.minimumSize = QSizeF(0, 48);
    t.outlinedButton.cornerRadius = 12;
    t.outlinedButton.borderColor = scheme.outlineVariant;
    t.outlinedButton.labelSize = 14;
    t.outlinedButton.labelWeight = 600;

    t.textButton.minimumSize = QSizeF(44, 44);
    t.textButton.cornerRadius = 12;

    t.inputDecoration.filled = true;
    t.inputDecoration.fillColor = scheme.surfaceContainerLow;
    t.inputDecoration.contentPadding = QMarginsF(16, 14, 16, 14);
    t.inputDecoration.floatingLabelAuto = true;
    t.inputDecoration.floatingLabelAtStart = true;
    // The three borders share the radius of 12, so a field keeps its shape when it gains focus and
    // just the colour and the width change, from 1 to 1.5.
    t.inputDecoration.border = series::FieldBorder{12, scheme.outline, 1};
    t.inputDecoration.enabledBorder = series::FieldBorder{12, series::withOpacity(scheme.outlineVariant, 0.6), 1};
    t.inputDecoration.focusedBorder = series::FieldBorder{12, scheme.primary, 1.5};

    t.cardTheme.elevation = 2;
    t.cardTheme.shadowColor = 0x1F000000;
    t.cardTheme.surfaceTint = kNoTint;
    t.cardTheme.cornerRadius = 12;

    t.dividerColor = dark ? 0xFF303030 : 0xFFE5EBED;
    t.scaffoldBackground = dark ? 0xFF000000 : scheme.surface;
    t.useMaterial3 = true;
    return NotesColors::theme(t);
}

}  // namespace notes
