#pragma once

// The running study timer: the session's mode, state and category on a first line, the
// time in large tabular figures and the pause/resume and finish buttons on a second.
// Inside the study timer panel it draws no surface of its own (embedded); standing alone
// (the editor's floating timer) it is a rounded card.

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace notes {

class AppTimer;
class NotesStudy;
class StudyIconButton;

class NotesStudyBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnackMs = 4000;
    static constexpr int kAloneHeight = 104;
    static constexpr int kEmbeddedHeight = 96;
    static constexpr double kRadius = 22;
    static inline const QString kSaveFailed = QStringLiteral("保存できませんでした。もう一度お試しください。");
    static inline const QString kTooLong = QStringLiteral("記録時間は1秒〜7日で保存してください。");
    static inline const QString kDiscard = QStringLiteral("記録せずに終了");

    // `model` none: the process-wide study model.
    explicit NotesStudyBar(NotesStudy* model = nullptr, bool embedded = false, QWidget* parent = nullptr);
    ~NotesStudyBar() override;

    NotesStudy* model() const { return model_; }
    bool embedded() const { return embedded_; }
    bool busy() const { return busy_; }

    // What the bar shows now: the first line and the time.
    QString firstLine() const { return firstLine_; }
    QString timeText() const { return timeText_; }
    // How often the bar has taken the model's state (tests count the ticks with it).
    int rebuilds() const { return rebuilds_; }
    bool tickPending() const { return bool(tick_); }

    StudyIconButton* pauseButton() const { return pause_; }
    StudyIconButton* finishButton() const { return finish_; }

    // The bar's control step: ignored while busy; otherwise busy until `command` ends;
    // a failure shows the top snack bar for 4 s.
    void control(const std::function<QFuture<void>()>& command);
    void pauseOrResume();
    void finishSession();
    // Takes the model's state again and repaints what changed of the bar (what a tick does).
    void rebuild();

    QSize sizeHint() const override;

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void modelChanged();
    void scheduleTick();
    void layoutButtons();
    QRectF timeRect() const;
    // The failure of a finish that the model refuses for its length: its sentence and the
    // way out, which throws the session away after a confirmation.
    void offerDiscard(QWidget* context);

    QPointer<NotesStudy> model_;
    bool embedded_;
    bool busy_ = false;
    QString firstLine_;
    QString timeText_;
    bool running_ = false;
    bool active_ = false;
    int rebuilds_ = 0;
    std::unique_ptr<AppTimer> tick_;
    StudyIconButton* pause_ = nullptr;
    StudyIconButton* finish_ = nullptr;
    QMetaObject::Connection connection_;
};

}  // namespace notes
