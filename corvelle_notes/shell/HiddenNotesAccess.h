#pragma once

// The single gate for hidden notebooks. It runs the biometric unlock, remembers whether
// access is granted, keeps the screens that show hidden notebooks (each with a callback
// that saves and closes it) and locks again when the application leaves the foreground,
// when the last such screen goes, or on request. Observers connect to `changed`.
//
// The library and the workspace both use it, so it lives below them.

#include "corvelle_ui/context/SeriesAppLifecycle.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace notes {

class HiddenNotesAccess : public QObject {
    Q_OBJECT
public:
    // Answers, later, whether the screen saved and closed; a failed future is an error.
    using SaveAndClose = std::function<QFuture<bool>()>;
    // Answers, later, whether the user passed; a failed future means the prompt itself
    // could not run.
    using Authenticate = std::function<QFuture<bool>()>;

    static inline const QString kReason = QStringLiteral("非表示のノートを開くために認証してください。");
    static inline const QString kNotPassed =
        QStringLiteral("認証できませんでした。Face ID・Touch ID・指紋認証の設定を確認してください。");
    static inline const QString kUnavailable =
        QStringLiteral("生体認証を利用できません。端末の認証設定を確認してください。");
    static inline const QString kNotSaved =
        QStringLiteral("変更を保存できませんでした。認証して保存状態を確認してください。");
    // How long a passed prompt waits for the application to come back to the foreground.
    static constexpr std::chrono::milliseconds kResumeWait{3000};

    // The process-wide gate, created on first use; it authenticates with the platform's
    // biometric prompt.
    static HiddenNotesAccess& instance();

    // The platform's biometric prompt with the gate's reason text: false without
    // biometrics or an enrolled one; a failed future when the platform refuses.
    static QFuture<bool> nativeAuthenticate();

    // A gate of its own (tests, the gallery) authenticating with `authenticate`.
    explicit HiddenNotesAccess(Authenticate authenticate, QObject* parent = nullptr);
    ~HiddenNotesAccess() override;

    QFuture<bool> unlock();
    void lock();
    // Registers a screen that shows hidden notebooks (again: it keeps its place, the
    // callback is replaced). `screen` is only compared, never used.
    void protect(const QObject* screen, SaveAndClose saveAndClose = {});
    void release(const QObject* screen);
    // The curtain's "閉じる": saves and closes the protected screens, newest first.
    QFuture<void> leave();
    // Registers for the application's lifecycle, once.
    void observe();
    void didChangeAppLifecycleState(series::AppLifecycleState state);
    // Tells the observers; inside a frame being built, laid out or painted, just after it.
    void notifyListeners();
    void dispose();

    bool covered() const { return !screens_.empty() && (!unlocked_ || inBackground_); }
    bool unlocked() const { return unlocked_; }
    bool authenticating() const { return authenticating_; }
    bool leaving() const { return leaving_; }
    bool inBackground() const { return inBackground_; }
    int lockGeneration() const { return lockGeneration_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    bool isProtected(const QObject* screen) const;
    int protectedCount() const { return int(screens_.size()); }
    bool disposed() const { return disposed_; }

    // Tests shorten the wait for the foreground after a passed prompt.
    void setResumeWait(std::chrono::milliseconds wait) { resumeWait_ = wait; }

    // Whether a frame is being built, laid out or painted right now.
    static bool inFrame();

Q_SIGNALS:
    void changed();

private:
    struct Screen {
        const QObject* screen;
        SaveAndClose saveAndClose;
    };
    // Completed once when the application resumes (or the gate is disposed).
    struct ResumeWaiter {
        std::vector<std::function<void()>> waiting;
        void complete();
    };

    void finishUnlock(bool passed, int generation, const std::shared_ptr<QPromise<bool>>& promise);
    void failUnlock(const std::shared_ptr<QPromise<bool>>& promise);
    void waitForResume(std::function<void(bool resumed)> done);
    void completeResumed();
    void leaveFrom(std::shared_ptr<std::vector<Screen>> snapshot, std::size_t next,
                   const std::shared_ptr<QPromise<void>>& promise);
    void notifyNow();

    std::vector<Screen> screens_;
    Authenticate authenticate_;
    bool unlocked_ = false;
    bool authenticating_ = false;
    bool leaving_ = false;
    bool inBackground_ = false;
    int lockGeneration_ = 0;
    std::optional<QString> lastError_;
    std::shared_ptr<ResumeWaiter> resumed_;
    bool observing_ = false;
    bool notifyScheduled_ = false;
    bool disposed_ = false;
    std::chrono::milliseconds resumeWait_ = kResumeWait;
    QMetaObject::Connection lifecycle_;
};

}  // namespace notes
