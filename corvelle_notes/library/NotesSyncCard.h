#pragma once

// The sync pages of a library: the Google Drive page (showNotesDriveSync) and its
// reusable card. The card puts a header at the top, the service mark just above the
// vertically centred status line, the summary's controls scrolling between the status
// and the footer, and the actions in the footer. The page holds nothing of its own: it
// rebuilds from the library's Drive controller on every change.

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace notes {

class Library;
class NotesDriveSync;

// The mark of a sync service: a cloud of our own for Google Drive (no brand logo is
// shipped), the blue cloud for iCloud. With an action it is a button with the label.
class SyncServiceMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBox = 128;
    static constexpr int kGoogleSize = 104;
    static constexpr int kICloudSize = 112;

    SyncServiceMark(bool google, std::function<void()> action, const QString& label, QWidget* parent = nullptr);

    bool google() const { return google_; }
    bool hasAction() const { return bool(action_); }
    QString label() const { return label_; }
    // Runs the action as a tap would (nothing without one).
    void press();

    // The small mark of the connect button: the cloud in a 28-px white rounded square.
    static QWidget* small(QWidget* parent = nullptr);
    static void paintCloud(QPainter& painter, const QRectF& box, bool google);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool google_;
    std::function<void()> action_;
    QString label_;
};

// A full-width filled button of the card's footer.
class NotesSyncAction : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    NotesSyncAction(const QString& label, QWidget* icon, std::function<void()> action, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool hasAction() const { return bool(action_); }
    void press();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    QWidget* icon_;
    std::function<void()> action_;
};

// What the card's summary shows.
struct SyncSummaryValues {
    bool google = true;
    std::function<void()> markAction;
    QString markLabel;
    QString status;
    QString about;
    bool syncing = false;
    std::optional<QString> email;
    std::optional<bool> switchValue;  // none: no switch
    std::function<void(bool)> switchAction;
    std::optional<QDateTime> lastSynced;
};

// The summary of a sync service. Inside a card only its controls are placed (controls());
// shown on its own it is a 400-wide column of the mark, the status and the controls.
class SyncSummary : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    explicit SyncSummary(SyncSummaryValues values, QWidget* parent = nullptr);

    const SyncSummaryValues& values() const { return values_; }
    // The column of controls: e-mail, switch, last sync, progress, "同期について".
    // `aboutOpen` keeps the explanation's state across rebuilds.
    static QWidget* controls(const SyncSummaryValues& values, std::shared_ptr<bool> aboutOpen = {});
    // "最終同期 " and the local time as year-month-day hours:minutes.
    static QString lastSyncedText(const QDateTime& time);

private:
    SyncSummaryValues values_;
};

// The card's layout of its five slots (header, logo, status, settings, footer): the
// status at the vertical centre (moved by the centre compensation), the logo just above
// it, the settings between the status and the footer.
class SyncLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeader = 72;

    explicit SyncLayout(QWidget* header, QWidget* logo, QWidget* status, QWidget* settings, QWidget* footer,
                        QWidget* parent = nullptr);

    double bottomInset() const { return bottomInset_; }
    double centreCompensation() const { return centreCompensation_; }
    void setInsets(double bottomInset, double centreCompensation);
    QWidget* status() const { return status_; }
    QWidget* logo() const { return logo_; }
    QWidget* settings() const { return settings_; }
    QWidget* footer() const { return footer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QWidget* header_;
    QWidget* logo_;
    QWidget* status_;
    QWidget* settings_;
    QWidget* footer_;
    double bottomInset_ = 0;
    double centreCompensation_ = 0;
};

class NotesSyncCard : public QWidget {
    Q_OBJECT
public:
    NotesSyncCard(const QString& title, std::function<void()> close, const SyncSummaryValues& summary,
                  QList<QWidget*> actions, QList<QWidget*> options = {}, std::shared_ptr<bool> aboutOpen = {},
                  QWidget* parent = nullptr);

    SyncLayout* layoutBox() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SyncLayout* layout_;
};

// What the Drive page shows of its controller.
struct DriveSyncView {
    bool connected = false;
    bool enabled = false;
    bool syncing = false;
    QString status;
    std::optional<QString> email;
    std::optional<QDateTime> lastSynced;
};

// What the Drive page's controls do.
struct DriveSyncPageActions {
    std::function<void()> connect;
    std::function<void()> sync;
    std::function<void()> disconnect;
    std::function<void(bool)> setEnabled;
    std::function<void()> close;
};

// The Drive page of a library: rebuilt on every change of its controller.
class NotesDriveSyncPage : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kAbout;

    NotesDriveSyncPage(NotesDriveSync* controller, QPointer<Library> library, QWidget* parent = nullptr);

    NotesSyncCard* card() const { return card_; }
    // The card for a view of the controller.
    static NotesSyncCard* cardFor(const DriveSyncView& view, const DriveSyncPageActions& actions,
                                  std::shared_ptr<bool> aboutOpen = {}, QWidget* parent = nullptr);
    // The page's actions, as their buttons run them.
    void connectAction();
    void switchAction(bool on);
    void close();

private:
    void rebuild();
    QPointer<NotesDriveSync> controller_;
    QPointer<Library> library_;
    NotesSyncCard* card_ = nullptr;
    std::shared_ptr<bool> aboutOpen_ = std::make_shared<bool>(false);
};

// Opens the Drive page of the library over the context; nothing when the library has no
// Drive controller. Ends when the page closes.
QFuture<void> showNotesDriveSync(QWidget* context, Library* library);
// The iCloud counterpart: finds the library's iCloud controller and shows nothing here.
QFuture<void> showNotesICloudSync(QWidget* context, Library* library);

}  // namespace notes
