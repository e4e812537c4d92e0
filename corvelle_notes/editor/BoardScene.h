#pragma once

// The painting cache of the whiteboard: per stroke its bounds (for culling) and a
// recorded picture (for replay), and the first page's paint order, kept until a change.
//
// Pictures live in a least-recently-used list of at most 128 pictures holding at most
// 80,000 points together. A stroke in view is never evicted to make room; a stroke that
// finds no room, or has more than 80,000 points, is painted directly. Entries hold their
// stroke, so a stroke that left the page can never lend its picture to a new one.

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QHash>
#include <QList>
#include <QPicture>
#include <QRectF>

#include <list>
#include <memory>
#include <optional>

class QPainter;

namespace notes {

class BoardScene {
public:
    static constexpr int kMaxPictures = 128;
    static constexpr qsizetype kMaxCachedPoints = 80000;

    BoardScene();
    ~BoardScene();
    BoardScene(const BoardScene&) = delete;
    BoardScene& operator=(const BoardScene&) = delete;

    // The rectangle of the stroke's points grown by width x 10 + 4 (a zero rectangle for
    // a stroke without points), computed on first need.
    QRectF bounds(const InkPtr& ink);

    // Paints the page's objects in paint order that meet `visible` (board coordinates,
    // the painter already maps them to the screen), then the live stroke.
    void paint(QPainter& painter, const NotePage& page, const QRectF& visible, const InkPtr& live);

    // The paint order is taken again at the next paint.
    void invalidateLayers() { layers_.reset(); }
    bool layersCached() const { return layers_.has_value(); }

    // Frees every picture and forgets the paint order.
    void clear();

    int pictureCount() const { return int(pictures_.size()); }
    qsizetype cachedPoints() const { return cachedPoints_; }
    bool hasPicture(const Ink& ink) const;
    // Strokes recorded into pictures and strokes painted directly, since the start.
    int recordedCount() const { return recorded_; }
    int directCount() const { return direct_; }

    // One object painted on its own: a page of the first page's size that holds only it,
    // without paper, layering or the shared stroke cache.
    static void paintDirect(QPainter& painter, const NotePage& page, const InkPtr& ink);
    static void paintDirect(QPainter& painter, const NotePage& page, const NoteTextPtr& text);

private:
    struct Item {
        InkPtr ink;
        NoteTextPtr text;
    };
    struct Picture {
        InkPtr ink;
        qint64 revision = 0;
        qsizetype points = 0;
        QPicture picture;
    };
    struct Bounds {
        std::weak_ptr<Ink> ink;
        qint64 revision = 0;
        QRectF rect;
    };

    const QList<Item>& layers(const NotePage& page);
    void paintStroke(QPainter& painter, const NotePage& page, const InkPtr& ink, const QRectF& visible);
    void evict(std::list<Picture>::iterator entry);
    void forgetLostBounds(qsizetype strokes);

    std::optional<QList<Item>> layers_;
    std::list<Picture> pictures_;  // oldest first
    QHash<quint64, std::list<Picture>::iterator> index_;
    QHash<quint64, Bounds> bounds_;
    qsizetype cachedPoints_ = 0;
    int recorded_ = 0;
    int direct_ = 0;
};

// The spacing of the board's pattern on screen: the page's rule spacing (32 when it is
// not a positive number) doubled until it spans at least 4 screen pixels at `scale`.
double boardPatternSpacing(double ruleSpacing, double scale);

// The page's pattern over the visible board rectangle: nothing for "plain", dots of
// radius 1.3 for "dots", horizontal lines for any other paper and vertical ones too for
// "grid", at every multiple of the spacing inside the rectangle.
void paintBoardPattern(QPainter& painter, const NotePage& page, const QRectF& visible, double scale);

}  // namespace notes
