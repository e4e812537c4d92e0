// Scenes of the drafting aids: every kind placed on a ruled page (the ruler once at its
// design length and once at half), drawn in the theme's primary colour at the page's
// scale, and the five icons of the aid menu in their 76 x 68 boxes.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/ink/WritingAidPainter.h"

#include <QPainter>

#include <numbers>

namespace {

using namespace gallery;

// Position and length are in page units, not pixels; the angle is in radians, as in the pi / 12
// (15 degrees) of the second ruler below.
notes::DraftingAid placed(const char* kind, double x, double y, double length, double angle = 0) {
    notes::DraftingAid aid;
    aid.kind = QString::fromLatin1(kind);
    aid.x = x;
    aid.y = y;
    aid.length = length;
    aid.angle = angle;
    return aid;
}

// A page with aids laid over it, fitted to the widget's width.
class AidsOnPage : public QWidget {
public:
    AidsOnPage(std::shared_ptr<notes::NotePage> page, QList<notes::DraftingAid> aids, bool dark)
        : page_(std::move(page)), aids_(std::move(aids)), dark_(dark), ink_(page_) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), dark_ ? QColor(0x1E, 0x23, 0x2A) : QColor(0xE9, 0xEC, 0xEF));
        // The smaller ratio wins, so the whole sheet fits with 24 pixels free above and below. For
        // the 800 x 1132 page in a 1280 x 800 widget that is min(1.54, 0.664): the height decides,
        // and the sheet is about 531 x 752, starting near x 374.
        const double scale = std::min((width() - 48) / page_->width, (height() - 48) / page_->height);
        const QPointF corner((width() - page_->width * scale) / 2, 24);
        const QRectF sheet(corner, QSizeF(page_->width, page_->height) * scale);
        // The sheet is white in both themes; the dark flag changes only the surround.
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.translate(corner);
        // Set after the translation, so it is in sheet coordinates; it cuts off aids that reach
        // past the paper's edge.
        painter.setClipRect(QRectF(QPointF(), sheet.size()));
        ink_.paint(painter, sheet.size());
        const QColor primary = role(this, &series::ColorScheme::primary);
        for (const notes::DraftingAid& aid : aids_) {
            const notes::WritingAidPainter aidPainter(aid, QSizeF(page_->width, page_->height), scale, primary);
            painter.save();
            // The origin is in page units and needs the scale here, while the painter was given
            // the scale itself. Saving and restoring around each aid keeps its shift from adding
            // to the next one's.
            painter.translate(aidPainter.origin * scale);
            aidPainter.paint(painter);
            painter.restore();
        }
        painter.restore();
    }

private:
    // Must stay declared before ink_, which is constructed from this member after the parameter
    // has been moved from.
    std::shared_ptr<notes::NotePage> page_;
    QList<notes::DraftingAid> aids_;
    bool dark_;
    notes::InkPainter ink_;
};

class AidIcons : public QWidget {
public:
    explicit AidIcons(bool dark) : dark_(dark) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor surface = role(this, &series::ColorScheme::surface);
        const QColor onSurface = role(this, &series::ColorScheme::onSurface);
        painter.fillRect(rect(), surface);
        // The two arrays are matched by index, and the loop's 5 is their common length; a new kind
        // needs all three changed.
        const char* kinds[] = {"ruler", "protractor", "compass", "triangle45", "triangle30"};
        const QString names[] = {"定規", "分度器", "コンパス", "三角定規 45°", "三角定規 30° / 60°"};
        const QSizeF box(76 * 2, 68 * 2);
        for (int i = 0; i < 5; ++i) {
            // Boxes are 152 wide, twice the menu's size, and 200 apart: they start at x 40, 240,
            // 440, 640 and 840, and the last ends at 992.
            const QPointF at(40 + i * (box.width() + 48), 80);
            painter.save();
            painter.translate(at);
            // A faint tint marks the box, so the icon's place within its bounds can be judged.
            painter.fillRect(QRectF(QPointF(), box), dark_ ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 8));
            notes::DraftingAidIconPainter(QString::fromLatin1(kinds[i]), onSurface).paint(painter, box);
            painter.restore();
            // The label reaches 20 pixels past the box on both sides, which keeps it centred; at
            // 192 wide it leaves 8 pixels to its neighbour.
            paintText(painter, QRectF(at + QPointF(-20, box.height() + 8), QSizeF(box.width() + 40, 24)), names[i], 14,
                      500, onSurface, Qt::AlignHCenter | Qt::AlignTop);
        }
    }

private:
    bool dark_;
};

}  // namespace

GALLERY_SCENE("drafting aids on a page") {
    auto page = std::make_shared<notes::NotePage>(notes::NotePageOptions{.paper = "ruled", .width = 800, .height = 1132});
    // Laid out for the 800 x 1132 page above, so the positions must change with its size.
    const QList<notes::DraftingAid> aids{
        placed("ruler", 90, 90, notes::WritingAidGeometry::kRulerDesignLength),
        placed("ruler", 110, 250, notes::WritingAidGeometry::kRulerDesignLength / 2, std::numbers::pi / 12),
        placed("protractor", 560, 560, 180),
        placed("compass", 120, 560, 180),
        placed("triangle45", 100, 980, 260),
        placed("triangle30", 450, 980, 300),
    };
    return new AidsOnPage(page, aids, scene.brightness == series::Brightness::Dark);
}

GALLERY_SCENE("drafting aid menu icons") { return new AidIcons(scene.brightness == series::Brightness::Dark); }
