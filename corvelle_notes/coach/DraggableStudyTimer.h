#pragma once

// The running study timer floating over the editor's canvas: the stand-alone bar, which
// the user drags anywhere over the area (the canvas between the page rail and the
// opposite edge) or tucks away behind the left or right edge, leaving a handle that
// brings it back. The tuck lives on the study model, so every editor shows the same one.
//
// The view covers the whole area and takes pointers only on the bar and the handle (its
// mask); `hitAreaChanged` tells the layer it lies in that the mask moved.

#include "coach/NotesStudy.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QGraphicsBlurEffect;

namespace notes {

class NotesStudyBar;

// Where the bar goes for an area of `area` with the safe-area top inset `safeTop`.
struct StudyTimerLayout {
    double width = 0;    // W
    double minTop = 0;
    double maxTop = 0;
    double maxLeft = 0;
    double left = 0;
    double top = 0;

    static StudyTimerLayout of(QSizeF area, double safeTop, std::optional<QPointF> offset,
                               std::optional<StudyTimerDock> tuck, bool dragging);
};

// The handle of a tucked bar: 36 x 88, flush with the edge, rounded on its inner corners,
// a chevron into the area. A tap or a drag into the area restores the bar.
class StudyTimerHandle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 36;
    static constexpr int kHeight = 88;
    explicit StudyTimerHandle(QWidget* parent = nullptr);

    void setLeftEdge(bool left);
    bool leftEdge() const { return left_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

Q_SIGNALS:
    void pulledIn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool left_ = false;
    double opacity_ = 1;
    QPointF pressAt_;
    bool pulled_ = false;
};

class DraggableStudyTimer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMoveMs = 320;
    static constexpr int kBlurMs = 180;
    static constexpr int kFadeMs = 180;
    static constexpr double kBlurSigma = 8;
    static constexpr double kFlingSpeed = 700;
    static constexpr double kFlingRatio = 1.2;

    // `model` none: the process-wide study model.
    explicit DraggableStudyTimer(NotesStudy* model = nullptr, QWidget* parent = nullptr);
    ~DraggableStudyTimer() override;

    void setSafeTop(double top);
    double safeTop() const { return safeTop_; }

    NotesStudyBar* bar() const { return bar_; }
    StudyTimerHandle* handle() const { return handle_; }
    StudyTimerLayout layout() const;
    // The bar's place as shown now (during a slide: where it is on its way).
    QPointF shownPosition() const { return shown_; }
    const std::optional<QPointF>& offset() const { return offset_; }
    bool dragging() const { return dragging_; }
    bool tuckHidden() const { return hidden_; }
    bool lastEdge() const { return lastEdge_; }
    double blurSigma() const { return sigma_; }

    // The bar's pan gesture, in this view's coordinates, velocity in px/s.
    void dragStart();
    void dragUpdate(QPointF delta);
    void dragEnd(QPointF velocity);
    void dragCancel();
    // The handle's action.
    void restore();

Q_SIGNALS:
    void hitAreaChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void modelChanged();
    // Lays the bar and the handle out; `animate`: the bar slides to its new place.
    void relayout(bool animate);
    void moveBar(QPointF to, bool animate);
    void slideEnded();
    void setSigma(double sigma, bool animate);
    void refreshMask();
    void fadeHandle(bool shown);

    QPointer<NotesStudy> model_;
    NotesStudyBar* bar_ = nullptr;
    StudyTimerHandle* handle_ = nullptr;
    double safeTop_ = 0;
    std::optional<QPointF> offset_;
    bool lastEdge_ = false;
    bool dragging_ = false;
    bool hidden_ = false;
    std::optional<StudyTimerDock> shownTuck_;
    QPointF shown_;
    QVariantAnimation* motion_;
    QVariantAnimation* blurMotion_;
    QVariantAnimation* fade_;
    double sigma_ = 0;
    QGraphicsBlurEffect* blur_ = nullptr;
    // The pointer's recent positions, for the release velocity.
    QPointF pressGlobal_;
    QPointF lastGlobal_;
    struct Sample {
        qint64 ms;
        QPointF at;
    };
    QList<Sample> samples_;
    QElapsedTimer clock_;
};

}  // namespace notes
