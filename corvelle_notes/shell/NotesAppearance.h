#pragma once

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "shell/AppearanceValues.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <memory>

namespace notes {

// The preferences store: every application setting and the whole pen-tool state.
// Screens read and set the fields directly (setting a field neither notifies nor
// saves) and then call update(), which notifies and saves all of them to
// "notes_appearance.json" in the application-support folder, through the file store.
class NotesAppearance : public QObject, public AppearanceValues {
    Q_OBJECT
public:
    // The one store of the process, created with the defaults on first use.
    static NotesAppearance& instance();

    explicit NotesAppearance(QObject* parent = nullptr);
    ~NotesAppearance() override;

    // The folder the file lives in; empty (the default) looks the application-support
    // folder up on every use.
    void setSupportFolder(const QString& folder) { supportFolder_ = folder; }
    QString supportFolder() const;
    QString filePath() const;

    // Reads the file once at start-up and applies it key by key, then notifies. Never
    // fails: a missing, unreadable or non-JSON file leaves the defaults (without a
    // notification). An update() made before the file was read wins: nothing is applied.
    QFuture<void> load();
    bool loaded() const { return loaded_; }

    // For tests that share the process's one store: back to the state of a new store
    // (the defaults, not loaded, no write begun) once the queued writes have ended. The
    // support folder is kept.
    void resetForTesting();

    // Takes the given theme mode, restores the invariants of the fields, notifies
    // (unless `notify` is false) and queues the write of this moment's state behind the
    // earlier writes. The future says whether this call's write succeeded; a failure
    // does not stop later writes.
    QFuture<bool> update(bool notify = true, std::optional<ThemeMode> themeMode = std::nullopt);

    // Completes once the writes queued before the call have ended.
    QFuture<void> whenIdle();

    bool leftHanded() const { return handedness && *handedness == QLatin1String("left"); }

    // Raised by the writing-tools menu when it replaces the pen list wholesale; the pen
    // dock reloads its pens when it sees a new value. Not saved.
    int pensRevision = 0;

    // The application theme for light or dark.
    static series::Theme theme(series::Brightness brightness);
    static QList<quint32> gradientPaletteOrder(const QList<quint32>& colors);

Q_SIGNALS:
    void changed();

private:
    QString supportFolder_;
    bool loaded_ = false;
    bool writeBegun_ = false;
    // Reads and writes go through the file store one after another, in call order, on
    // this pool's one thread. The store keeps an unreadable file aside before its first
    // rewrite.
    QThreadPool io_;
};

}  // namespace notes
