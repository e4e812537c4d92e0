/*
 * Draws a board page object by object, skipping strokes outside the visible rectangle and
 * replaying recorded pictures where it can. paint() takes the order from layers(), tests strokes
 * against bounds() and hands those in view to paintStroke(), while texts and the live stroke go
 * straight to paintDirect(). The picture list, its index and the point total describe the same set
 * and must change together. An edited stroke is noticed by its revision, but a changed set or
 * order of objects needs invalidateLayers() before the next paint.
 */
#include "editor/BoardScene.h"

#include "ink/InkPainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Sides that merely touch count as overlapping, and so can a rectangle without width or height,
// which QRectF::intersects() would refuse.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

NotePageOptions loneObjectPage(const NotePage& page) {
    NotePageOptions options;
    options.id = QString();
    options.paper = QStringLiteral("plain");
    options.width = page.width;
    options.height = page.height;
    return options;
}

void paintLonePage(QPainter& painter, NotePageOptions options) {
    const double width = options.width;
    const double height = options.height;
    const auto lone = std::make_shared<const NotePage>(std::move(options));
    InkPainter inkPainter(lone, {.cacheStrokes = false, .drawPaper = false, .layered = false});
    painter.save();
    inkPainter.paint(painter, QSizeF(width, height));
    painter.restore();
}

}  // namespace

BoardScene::BoardScene() = default;
BoardScene::~BoardScene() = default;

QRectF BoardScene::bounds(const InkPtr& ink) {
    if (!ink)
        return {};
    // An entry holds only while its revision matches and its stroke still lives; an edit or a lost
    // stroke leads to a fresh computation.
    auto found = bounds_.find(ink->serial());
    if (found != bounds_.end() && found->revision == ink->revision() && !found->ink.expired())
        return found->rect;
    QRectF rect;
    const QList<QPointF>& points = ink->points.items();
    if (!points.isEmpty()) {
        double left = points.first().x();
        double right = left;
        double top = points.first().y();
        double bottom = top;
        for (const QPointF& point : points) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
        // With width 2 the margin is 24, so points from (10, 10) to (50, 30) give a rectangle from
        // (-14, -14) to (74, 54).
        const double grow = ink->width() * 10 + 4;
        rect = QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-grow, -grow, grow, grow);
    }
    bounds_.insert(ink->serial(), Bounds{ink, ink->revision(), rect});
    return rect;
}

// While an order is cached the page argument is not looked at. Otherwise orderedLayers() gives raw
// pointers, and the two hashes turn them back into the page's shared pointers, which the items
// hold. A layer found in neither hash is left out.
const QList<BoardScene::Item>& BoardScene::layers(const NotePage& page) {
    if (layers_)
        return *layers_;
    QHash<const NoteLayer*, InkPtr> strokes;
    strokes.reserve(page.ink.size());
    for (const InkPtr& ink : page.ink)
        strokes.insert(ink.get(), ink);
    QHash<const NoteLayer*, NoteTextPtr> texts;
    for (const NoteTextPtr& text : page.texts)
        texts.insert(text.get(), text);
    QList<Item> items;
    const QList<NoteLayer*> ordered = page.orderedLayers();
    items.reserve(ordered.size());
    for (const NoteLayer* layer : ordered) {
        if (layer->isInk()) {
            if (InkPtr ink = strokes.value(layer))
                items.append(Item{std::move(ink), {}});
        } else if (NoteTextPtr text = texts.value(layer)) {
            items.append(Item{{}, std::move(text)});
        }
    }
    forgetLostBounds(page.ink.size());
    layers_ = std::move(items);
    return *layers_;
}

void BoardScene::paint(QPainter& painter, const NotePage& page, const QRectF& visible, const InkPtr& live) {
    const QList<Item> items = layers(page);  // shared, not copied
    for (const Item& item : items) {
        if (item.text)
            paintDirect(painter, page, item.text);
        else if (overlaps(bounds(item.ink), visible))
            paintStroke(painter, page, item.ink, visible);
    }
    if (live && !live->points.isEmpty())
        paintDirect(painter, page, live);
}

void BoardScene::paintStroke(QPainter& painter, const NotePage& page, const InkPtr& ink, const QRectF& visible) {
    auto found = index_.find(ink->serial());
    if (found != index_.end()) {
        auto entry = found.value();
        if (entry->revision == ink->revision()) {
            // Moving the node to the back marks it as the latest used. splice() keeps list
            // iterators valid, so the index needs no update.
            pictures_.splice(pictures_.end(), pictures_, entry);
            painter.drawPicture(0, 0, entry->picture);
            return;
        }
        evict(entry);
    }
    const qsizetype points = ink->points.size();
    if (points > kMaxCachedPoints) {
        ++direct_;
        paintDirect(painter, page, ink);
        return;
    }
    // Frees pictures from the least recently used end until both limits hold: with 79,000 points
    // cached, a stroke of 2,500 needs at least 1,500 freed. The first candidate in view ends the
    // search, so the limits are tested again below.
    while (!pictures_.empty() &&
           (int(pictures_.size()) >= kMaxPictures || cachedPoints_ + points > kMaxCachedPoints)) {
        const auto oldest = pictures_.begin();
        if (overlaps(bounds(oldest->ink), visible))
            break;
        evict(oldest);
    }
    if (int(pictures_.size()) >= kMaxPictures || cachedPoints_ + points > kMaxCachedPoints) {
        ++direct_;
        paintDirect(painter, page, ink);
        return;
    }
    Picture made{ink, ink->revision(), points, QPicture()};
    {
        // The recorder must be destroyed at the end of this block: that ends the recording, so the
        // picture is complete before it is moved and replayed.
        QPainter recorder(&made.picture);
        recorder.setRenderHint(QPainter::Antialiasing);
        paintDirect(recorder, page, ink);
    }
    ++recorded_;
    cachedPoints_ += points;
    pictures_.push_back(std::move(made));
    index_.insert(ink->serial(), std::prev(pictures_.end()));
    painter.drawPicture(0, 0, pictures_.back().picture);
}

void BoardScene::evict(std::list<Picture>::iterator entry) {
    cachedPoints_ -= entry->points;
    // The serial is read through the entry, so this has to come before the list node is erased.
    index_.remove(entry->ink->serial());
    pictures_.erase(entry);
}

void BoardScene::forgetLostBounds(qsizetype strokes) {
    // The slack keeps the sweep rare: with 100 strokes on the page it starts at 265 entries.
    if (bounds_.size() <= 2 * strokes + 64)
        return;
    for (auto it = bounds_.begin(); it != bounds_.end();) {
        if (it->ink.expired())
            it = bounds_.erase(it);
        else
            ++it;
    }
}

void BoardScene::clear() {
    pictures_.clear();
    index_.clear();
    bounds_.clear();
    cachedPoints_ = 0;
    layers_.reset();
}

bool BoardScene::hasPicture(const Ink& ink) const { return index_.contains(ink.serial()); }

void BoardScene::paintDirect(QPainter& painter, const NotePage& page, const InkPtr& ink) {
    NotePageOptions options = loneObjectPage(page);
    options.ink = {ink};
    paintLonePage(painter, std::move(options));
}

void BoardScene::paintDirect(QPainter& painter, const NotePage& page, const NoteTextPtr& text) {
    NotePageOptions options = loneObjectPage(page);
    options.texts = {text};
    paintLonePage(painter, std::move(options));
}

double boardPatternSpacing(double ruleSpacing, double scale) {
    double spacing = std::isfinite(ruleSpacing) && ruleSpacing > 0 ? ruleSpacing : 32.0;
    // A zero scale would double the spacing up to infinity, and a negative one would keep the loop
    // below running for ever.
    if (!(scale > 0) || !std::isfinite(scale))
        return spacing;
    // At scale 0.05 a spacing of 32 covers 1.6 pixels, 64 covers 3.2 and 128 covers 6.4, so 128 is
    // returned.
    while (spacing * scale < 4)
        spacing *= 2;
    return spacing;
}

void paintBoardPattern(QPainter& painter, const NotePage& page, const QRectF& visible, double scale) {
    if (page.paper == QLatin1String("plain") || visible.isEmpty())
        return;
    const double spacing = boardPatternSpacing(page.ruleSpacing, scale);
    const QColor color = QColor::fromRgba(page.ruleColor);
    // The first multiple of the spacing inside the rectangle: with left at -50 and spacing 32 that
    // is -32. Counting from the board's origin keeps the pattern fixed to the board as the view
    // moves.
    const double firstX = std::ceil(visible.left() / spacing) * spacing;
    const double firstY = std::ceil(visible.top() / spacing) * spacing;
    painter.save();
    if (page.paper == QLatin1String("dots")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.setRenderHint(QPainter::Antialiasing);
        for (double y = firstY; y <= visible.bottom(); y += spacing)
            for (double x = firstX; x <= visible.right(); x += spacing)
                painter.drawEllipse(QPointF(x, y), 1.3, 1.3);
    } else {
        QPen pen(color, page.ruleWidth);
        painter.setPen(pen);
        for (double y = firstY; y <= visible.bottom(); y += spacing)
            painter.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
        if (page.paper == QLatin1String("grid"))
            for (double x = firstX; x <= visible.right(); x += spacing)
                painter.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
    }
    painter.restore();
}

}  // namespace notes
