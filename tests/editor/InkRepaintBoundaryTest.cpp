/*
 * Checks which strokes get a boundary widget around their child and how that widget treats the
 * child. The first test passes strokes of different pens and opacities through wrap and tells the
 * outcome from whether the returned widget is the child itself. The second builds a boundary
 * directly and checks size, mouse transparency and painting on a small black square.
 */
#include "editor/InkRepaintBoundary.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

using namespace notes;

namespace {

class Dot : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(10, 10, 5, 5), Qt::black);
    }
};

InkPtr stroke(quint32 color, const QString& penStyle, bool marker) {
    return std::make_shared<Ink>(QList<QPointF>{{0, 0}, {10, 10}}, color, 3,
                                 InkOptions{.penStyle = penStyle, .smooth = true, .marker = marker});
}

}  // namespace

TEST(InkRepaintBoundary, WrapsEveryStrokeButThoseThatBlendWithThePaper) {
    struct Case {
        const char* name;
        InkPtr ink;
        bool wrapped;
    };
    // Translucency alone does not decide: the pen at alpha 0x80 is wrapped, while the permanent
    // style at 0x80 is not and at 0xFF is. A missing ink counts as wrapped.
    const Case cases[] = {
        {"no ink", nullptr, true},
        {"opaque pen", stroke(0xFF000000, u"pen"_qs, false), true},
        {"translucent pen", stroke(0x80000000, u"pen"_qs, false), true},
        {"marker", stroke(0xFFFFEE00, u"pen"_qs, true), false},
        {"translucent permanent", stroke(0x80FF0000, u"permanent"_qs, false), false},
        {"opaque permanent", stroke(0xFFFF0000, u"permanent"_qs, false), true},
    };
    for (const Case& c : cases) {
        QWidget parent;
        // Created without a parent, so whichever widget wrap returns has to hang under parent,
        // which then deletes it at the end of the round.
        auto* child = new Dot;
        child->resize(40, 30);
        QWidget* placed = InkRepaintBoundary::wrap(c.ink, child, &parent);
        EXPECT_EQ(placed != child, c.wrapped) << c.name;
        EXPECT_EQ(placed->parentWidget(), &parent) << c.name;
        if (c.wrapped) {
            EXPECT_EQ(child->parentWidget(), placed) << c.name;
            EXPECT_EQ(placed->size(), QSize(40, 30)) << c.name;
        }
    }
}

TEST(InkRepaintBoundary, TheChildFillsItAndPaintsThroughIt) {
    auto* child = new Dot;
    // Set before the boundary is built, because the next check expects the boundary to have taken
    // the attribute over from its child.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    InkRepaintBoundary boundary(child);
    EXPECT_TRUE(boundary.testAttribute(Qt::WA_TransparentForMouseEvents));
    boundary.resize(64, 48);
    boundary.show();  // a hidden widget gets its resize event when shown
    EXPECT_EQ(child->size(), QSize(64, 48));

    // The white fill makes untouched pixels read 255. The dot covers 10 to 14 in both directions,
    // so (12, 12) is black and (40, 40) stays white.
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    boundary.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qRed(image.pixel(12, 12)), 0);
    EXPECT_EQ(qRed(image.pixel(40, 40)), 255);
}
