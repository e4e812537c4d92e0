#pragma once

#include "engine/MethodChannel.h"
#include "model/LibraryActivity.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace notes {

class InkActivity;
class PreviewScheduler;

// The recently opened notebooks and edited pages offered to the system's launcher as
// shortcuts ("corvellenotes://open?note=…&page=…"), each with a small preview of its page,
// and the shortcut the user chose. The recent activity publishes after every save and
// synchronisation; where the platform has no side for the channel, a publication ends
// silently and nothing more is sent.
//
// Calls to the platform go on kChannel ("publish", "preview", "next"); the platform
// announces a chosen shortcut with "open" on kEventsChannel.
class NotesShortcuts : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = engine::channels::kShortcuts;
    static constexpr const char* kEventsChannel = engine::channels::kShortcutsEvents;
    // The kind tag of the previews in the shared scheduler.
    static constexpr const char* kPreviewKind = "shortcut480";
    static constexpr int kMaxItems = 4;
    static constexpr int kPreviewDelayMs = 900;

    // The one instance of the process, on the process's ink activity and preview
    // scheduler.
    static NotesShortcuts& instance();
    // A separate instance, for tests (neither is owned).
    NotesShortcuts(InkActivity* activity, PreviewScheduler* scheduler, QObject* parent = nullptr);
    ~NotesShortcuts() override;

    // Follows the ink activity and installs the handler of the platform's announcements;
    // later calls do nothing.
    void initialize();
    bool initialized() const { return initialized_; }

    // Offers the lists (newest first) with the notebooks by id: at most 4 items each,
    // skipping notebooks that are missing, hidden, in the trash, purged or only
    // summaries, and pages that are gone. Then, when the platform answered with its token
    // and no newer publication came meanwhile, the pages' previews follow after 900 ms
    // without ink input. The same lists as the last publication the platform took are
    // not offered again: nothing changes on either side.
    QFuture<void> publish(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited,
                          const QHash<QString, NotebookPtr>& notebooks);

    // The link of the shortcut the user chose, asked of the platform ("next"): none when
    // there is none, when the answer is no valid link or when the platform has no side for
    // it; a platform error fails the future.
    QFuture<std::optional<QUrl>> next();

    // The number of publications so far.
    qint64 generation() const { return generation_; }
    // Whether previews of the latest publication are still to be sent.
    bool previewsPending() const { return bool(job_); }

Q_SIGNALS:
    // One per "open" of the platform.
    void requests();

private:
    struct Target;
    struct Job;

    void schedulePreviews();
    void runJob(const std::shared_ptr<Job>& job);
    void runTarget(const std::shared_ptr<Job>& job, qsizetype index);
    void jobWalked(const std::shared_ptr<Job>& job);
    bool wanted(const Job& job, const Target& target) const;

    QPointer<InkActivity> activity_;
    PreviewScheduler* scheduler_;
    bool initialized_ = false;
    qint64 generation_ = 0;
    // The text of the last publication the platform took, while no newer one was offered.
    QString published_;
    QTimer previewTimer_;
    std::shared_ptr<Job> job_;
};

}  // namespace notes
