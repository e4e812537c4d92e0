/*
 * Mirrors a dock's current proposal as a translucent rectangle during a drag. The dock's changed
 * signal and setOrigin() both lead to update_(), which asks shownRect() for the target and then
 * moves or hides a single child widget. No drag state is stored here beyond the drag's id and the
 * origin.
 */
#include "workspace/DockPreview.h"

#include "workspace/WorkspaceDock.h"

#include <QPainter>
#include <QPainterPath>
#include <utility>

namespace notes {

namespace {

// The proposal's rounded rectangle; the widget's geometry is the rectangle rounded out to
// whole pixels, so the painting is offset by the fraction it lost.
class DockPreviewRect : public QWidget {
public:
    explicit DockPreviewRect(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(DockPreview::kKey));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setShape(const QRectF& rect) {
        // For a rectangle at (10.3, 20.6) sized 100 by 50, the widget covers (10, 20) sized 101 by
        // 51 and the shape starts at (0.3, 0.6) inside it.
        shape_ = rect.translated(-rect.toAlignedRect().topLeft());
        setGeometry(rect.toAlignedRect());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(DockPreview::kOpacity);
        painter.setBrush(QColor::fromRgba(DockPreview::kColor));
        painter.drawRoundedRect(shape_, DockPreview::kRadius, DockPreview::kRadius);
    }

private:
    QRectF shape_;
};

}  // namespace

DockPreview::DockPreview(WorkspaceDock* dock, QString dragId, QPointF origin, QWidget* parent)
    : QWidget(parent), dock_(dock), dragId_(std::move(dragId)), origin_(origin) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    rect_ = new DockPreviewRect(this);
    rect_->hide();
    if (dock_)
        connect(dock_, &WorkspaceDock::changed, this, &DockPreview::update_);
    update_();
}

void DockPreview::setOrigin(QPointF origin) {
    origin_ = origin;
    update_();
}

QRectF DockPreview::shownRect() const {
    // A dock that is gone, a drag with another id or no proposal all give an empty rectangle,
    // which update_() takes as the order to hide.
    if (!dock_ || dock_->draggedId() != dragId_ || !dock_->proposal())
        return {};
    return dock_->proposal()->rect.translated(-origin_);
}

void DockPreview::update_() {
    const QRectF shown = shownRect();
    if (shown.isEmpty()) {
        rect_->hide();
        return;
    }
    // Shaped before it is shown, so it does not appear at its previous place first.
    static_cast<DockPreviewRect*>(rect_)->setShape(shown);
    rect_->show();
}

}  // namespace notes
