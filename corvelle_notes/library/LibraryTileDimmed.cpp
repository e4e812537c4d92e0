/*
 * Stacks a translucent overlay on a content widget and keeps both at the tile's full rectangle.
 * The constructor makes the content a child, setDimmed only toggles the overlay's visibility, and
 * a resize refits both and raises the overlay again.
 */
#include "library/LibraryTileDimmed.h"

#include "library/LibraryTileHighlight.h"

#include <QPainter>

namespace notes {

namespace {

class DimOverlay : public QWidget {
public:
    explicit DimOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("library-tile-dim"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The corner arc is centred at (12, 12) with radius 24, and the tile's corner lies about
        // 17 from there, so clipping leaves no corner undimmed.
        painter.fillPath(LibraryTileHighlight::outerPath(QRectF(rect())),
                         QColor::fromRgba(LibraryTileDimmed::kOverlay));
    }
};

}  // namespace

LibraryTileDimmed::LibraryTileDimmed(QWidget* content, bool dimmed, QWidget* parent)
    : QWidget(parent), content_(content), overlay_(new DimOverlay(this)), dimmed_(dimmed) {
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    overlay_->setVisible(dimmed_);
    // The overlay became a child before the content did, so without this the content would cover
    // it.
    overlay_->raise();
}

void LibraryTileDimmed::setDimmed(bool dimmed) {
    if (dimmed == dimmed_)
        return;
    dimmed_ = dimmed;
    overlay_->setVisible(dimmed_);
    overlay_->raise();
}

QSize LibraryTileDimmed::sizeHint() const { return content_ ? content_->sizeHint() : QWidget::sizeHint(); }

void LibraryTileDimmed::resizeEvent(QResizeEvent*) {
    if (content_)
        content_->setGeometry(rect());
    overlay_->setGeometry(rect());
    overlay_->raise();
}

}  // namespace notes
