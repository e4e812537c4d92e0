#pragma once

// Drag-to-dismiss and the header scroll fraction of sheets.
//
// SeriesSheetDragSurface wraps a sheet's content and draws it moved down by 0.75 × the
// drag offset; SeriesSheetDragHeader is the only thing that drags it (a vertical drag on
// the header strip). SeriesSheetScrollSurface turns the vertical scrolling of the
// content's direct scroll areas into the header scroll fraction (offset / 24, 0..1).

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QScrollBar;

namespace series {

class DragRecognizer;
class ObservableReal;

class SeriesSheetDragSurface : public QWidget {
    Q_OBJECT
public:
    // A release beyond this many pixels dismisses.
    static constexpr qreal kDismissDistance = 72;
    // A faster release beyond kFlingDistance dismisses too.
    static constexpr qreal kFlingDistance = 12;
    static constexpr qreal kFlingVelocity = 700;  // px/s, downward
    static constexpr qreal kFollow = 0.75;        // how far the sheet follows the finger
    static constexpr int kSpringBackMs = 280;

    explicit SeriesSheetDragSurface(QWidget* parent = nullptr);

    // The content, laid out over the whole surface and moved by the drag.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    void setDismissible(bool dismissible);
    bool dismissible() const { return dismissible_; }
    // Run instead of popping the sheet's route when a drag dismisses.
    void setDismissAction(std::function<void()> action) { dismissAction_ = std::move(action); }

    // The drag: offsets in pixels, never above the rest position.
    void dragStart();
    void dragUpdate(qreal dy);
    void dragEnd(qreal velocityY);
    void dragCancel();

    qreal offset() const { return offset_; }
    bool dragging() const { return dragging_; }
    // How far the content is drawn below its place now (0.75 × offset, animated back).
    qreal shownOffset() const { return shown_.value(); }

    // The nearest surface around the widget, or null.
    static SeriesSheetDragSurface* of(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setOffset(qreal offset);
    void placeChild();
    void dismiss();

    QPointer<QWidget> child_;
    bool dismissible_ = true;
    std::function<void()> dismissAction_;
    qreal offset_ = 0;
    bool dragging_ = false;
    AnimatedValue<double> shown_{0.0};
};

// Gives a sheet's header strip the vertical drag that moves the nearest drag surface.
// Without a surface, or with a surface that is not dismissible, it takes no pointer.
class SeriesSheetDragHeader : public QObject {
    Q_OBJECT
public:
    // The header's drag, made on first use.
    static SeriesSheetDragHeader* attach(QWidget* header);

    QWidget* header() const;
    DragRecognizer* recognizer() const { return recognizer_; }

private:
    explicit SeriesSheetDragHeader(QWidget* header);
    SeriesSheetDragSurface* surface() const;

    DragRecognizer* recognizer_ = nullptr;
};

class SeriesSheetScrollSurface : public QWidget {
    Q_OBJECT
public:
    explicit SeriesSheetScrollSurface(QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    // The fraction that this surface carries for its subtree.
    ObservableReal* fraction() const { return fraction_; }
    // Looks again for the direct scroll areas of the content (done on show and when the
    // content's layout changes).
    void rescan();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow(QAbstractScrollArea* area);

    QPointer<QWidget> child_;
    ObservableReal* fraction_ = nullptr;
    QList<QPointer<QScrollBar>> followed_;
};

}  // namespace series
