/*
 * Stacks a page's background and content in one canvas widget that paints the settings colour,
 * with a card surface and then the page's child over it, both resized to fill it. The constructor
 * wraps that canvas in the card theme and only then installs the child; later calls to child and
 * setChild go straight to the canvas.
 */
#include "design/NotesPageSurface.h"

#include "design/GlassForeground.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesCardSurface.h"
#include "design/NotesCardTheme.h"

#include <QPainter>
#include <QPointer>

namespace notes {

namespace {

// Fills with the settings canvas colour and lays the card surface and the child over
// its whole area, the child on top.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(NotesCardSurface* card) : card_(card) { card_->setParent(this); }

    QWidget* child() const { return child_; }
    void setChild(QWidget* child) {
        if (child_ == child)
            return;
        // The canvas owns its child: replacing it, or passing null, deletes the old one. The
        // QPointer reads null if the child was destroyed elsewhere, so it is not deleted twice.
        delete child_.data();
        child_ = child;
        if (child_) {
            child_->setParent(this);
            child_->setGeometry(rect());
            // Reparenting hides a widget, so it must be shown again.
            child_->show();
        }
        updateGeometry();
    }

    QSize sizeHint() const override { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return child_ ? child_->minimumSizeHint() : QWidget::minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        card_->setGeometry(rect());
        if (child_)
            child_->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(settingsCanvas(this)));
    }

private:
    NotesCardSurface* card_;
    QPointer<QWidget> child_;
};

}  // namespace

NotesPageSurface::NotesPageSurface(QWidget* child, QWidget* parent)
    : QWidget(parent), card_(new NotesCardSurface(0, false)) {
    auto* canvas = new PageCanvas(card_);
    canvas_ = canvas;
    theme_ = new NotesCardTheme(canvas);
    setSurfaceChild(this, theme_);
    canvas->setChild(child);
}

QWidget* NotesPageSurface::child() const { return static_cast<PageCanvas*>(canvas_)->child(); }

void NotesPageSurface::setChild(QWidget* child) { static_cast<PageCanvas*>(canvas_)->setChild(child); }

}  // namespace notes
