// Scenes of the page rail handle: beside an open rail, and alone at the edge of a closed
// rail, for a right and a left writing hand.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/PageRailHandle.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

using namespace gallery;

constexpr int kRailWidth = 140;

// One column: a page area with the rail (when open) and the handle on the rail's side.
class RailColumn : public QWidget {
public:
    RailColumn(QString title, bool open, bool railOnRight) : title_(std::move(title)), open_(open), right_(railOnRight) {
        handle_ = new notes::PageRailHandle(this);
        handle_->setOpen(open);
        handle_->setRailOnRight(railOnRight);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        handle_->setBarColor(notes::PageRailHandle::barColorFor(this));
        handle_->setBackground(railColor());
        const QRect area = contentRect();
        const int rail = open_ ? kRailWidth : 0;
        const int w = handle_->sizeHint().width();
        const int x = right_ ? area.right() + 1 - rail - w : area.left() + rail;
        handle_->setGeometry(x, area.top(), w, area.height());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerLow));
        paintText(p, QRectF(0, 8, width(), 28), title_, 15, 600, role(this, &series::ColorScheme::onSurface),
                  Qt::AlignCenter);
        const QRect area = contentRect();
        p.fillRect(area, role(this, &series::ColorScheme::surface));
        // The page.
        const QRectF page = QRectF(area).adjusted(open_ ? 0 : 60, 40, open_ ? 0 : -60, -40);
        QRectF sheet = page;
        if (open_)
            sheet = right_ ? page.adjusted(40, 0, -kRailWidth - 40, 0) : page.adjusted(kRailWidth + 40, 0, -40, 0);
        p.fillRect(sheet, Qt::white);
        p.setPen(QPen(QColor(0xD8, 0xE2, 0xEC), 1));
        for (qreal y = sheet.top() + 40; y < sheet.bottom() - 16; y += 26)
            p.drawLine(QPointF(sheet.left() + 16, y), QPointF(sheet.right() - 16, y));
        if (open_) {
            const QRect rail = right_ ? QRect(area.right() + 1 - kRailWidth, area.top(), kRailWidth, area.height())
                                      : QRect(area.left(), area.top(), kRailWidth, area.height());
            p.fillRect(rail, railColor());
            // Page thumbnails of the rail.
            for (int i = 0; i < 4; ++i) {
                const QRectF thumb(rail.left() + 24, rail.top() + 24 + i * 150, kRailWidth - 48, 130);
                p.fillRect(thumb, Qt::white);
                p.setPen(role(this, &series::ColorScheme::outlineVariant));
                p.drawRect(thumb);
            }
        }
        // The touch area, outlined.
        const QRect touch(handle_->resizer()->mapTo(this, QPoint(0, 0)), handle_->resizer()->size());
        p.setPen(QPen(role(this, &series::ColorScheme::primary), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(touch).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QRect contentRect() const { return rect().adjusted(12, 44, -12, -12); }
    QColor railColor() const { return role(this, &series::ColorScheme::surfaceContainerHigh); }

    QString title_;
    bool open_;
    bool right_;
    notes::PageRailHandle* handle_;
};

class RailHandles : public QWidget {
public:
    RailHandles() {
        columns_ = {new RailColumn(QStringLiteral("開いたレール（右手）"), true, false),
                    new RailColumn(QStringLiteral("閉じたレール（右手）"), false, false),
                    new RailColumn(QStringLiteral("閉じたレール（左手）"), false, true),
                    new RailColumn(QStringLiteral("開いたレール（左手）"), true, true)};
        for (QWidget* column : columns_)
            column->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const int w = event->size().width() / int(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            columns_[i]->setGeometry(i * w, 0, w, event->size().height());
    }

private:
    QList<QWidget*> columns_;
};

}  // namespace

// The handle beside an open rail (12.6 wide, reacting over its whole height) and at the
// edge of a closed one (44 wide, an 88-high touch area in the middle; dashed).
GALLERY_SCENE("page-rail-handle") { return new RailHandles; }
