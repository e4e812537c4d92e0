/*
 * Pulls points onto the paper's rule crossings and onto nearby objects and strokes, and aligns or
 * spaces out objects. The horizontal and vertical pulls are chosen independently, each within the
 * radius, and the grid is offered before the objects. snapWritingPoints walks the page on each
 * call, while WritingSnapTargets gathers and sorts the candidates once and then answers by binary
 * search; both rely on the same candidate order to settle ties the same way. leastSnapPull reduces
 * the snapped points to one common shift. arrangeWritingObjects works on the bounding boxes of the
 * turned objects and changes only their positions.
 */
#include "ink/WritingGeometry.h"

#include "ink/PaperPattern.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace notes {

namespace {

// The nearest line to `at` of the paper's centred rules along a side of `length`,
// extended beyond the page; none when the spacing gives no rules.
std::optional<double> nearestRule(double at, double length, double spacing) {
    // The empty check has to come before the division by spacing. With a first rule at 10 and
    // spacing 20, a position of 47 is 1.85 steps away, rounds to 2 and gives 50; positions before
    // the first rule give negative steps.
    const QList<double> rules = centredRules(length, spacing);
    if (rules.isEmpty())
        return std::nullopt;
    return rules.first() + std::round((at - rules.first()) / spacing) * spacing;
}

// The search state of one point. bestX and bestY start at the snap radius and shrink as nearer
// candidates come, each axis for itself: with radius 8, the point (100, 100) and the candidates
// (103, 300) and (400, 98) give (103, 98).
struct Snapper {
    QPointF point;
    QPointF result;
    double bestX;
    double bestY;

    void consider(QPointF candidate) {
        // The distance is taken from the original point, not from the result so far, so earlier
        // pulls do not add up. The strict comparison keeps the first of equally near candidates,
        // refuses one exactly at the radius and is false for NaN.
        const double dx = std::abs(candidate.x() - point.x());
        if (dx < bestX) {
            result.setX(candidate.x());
            bestX = dx;
        }
        const double dy = std::abs(candidate.y() - point.y());
        if (dy < bestY) {
            result.setY(candidate.y());
            bestY = dy;
        }
    }
};

// The axis-parallel bounding box of an object's rotated box.
QRectF boundingBox(const NoteText& object) {
    // Each product is made positive on its own, so that the terms cannot cancel at any angle. A 40
    // x 20 object turned by a quarter becomes a 20 x 40 box about the same centre.
    const double c = std::cos(object.angle);
    const double s = std::sin(object.angle);
    const double w = std::abs(object.width * c) + std::abs(object.height * s);
    const double h = std::abs(object.width * s) + std::abs(object.height * c);
    const QPointF centre(object.x + object.width / 2, object.y + object.height / 2);
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

// Hands every object and stroke candidate of the page to `take`, in a fixed order (the
// objects' turned corners and centres, then the strokes' ends and end midpoints): the
// order the first of equally near candidates is taken by.
template <typename Take>
void forEachSnapCandidate(const NotePage& page, const QSet<const NoteText*>& excluded,
                          const QSet<const Ink*>& excludedInks, Take&& take) {
    // Exclusion goes by address, so an equal copy of an excluded object still counts as a
    // candidate.
    for (const NoteTextPtr& object : page.texts) {
        if (excluded.contains(object.get()) || !page.isVisible(*object))
            continue;
        for (const QPointF& candidate : objectSnapPoints(*object))
            take(candidate);
    }
    // The visible layers looked up once, not once per stroke.
    QList<QString> visibleLayers;
    for (const DrawingLayer& layer : page.drawingLayers)
        if (layer.visible)
            visibleLayers.append(layer.id);
    for (const InkPtr& ink : page.ink) {
        if (ink->points.size() < 2 || !visibleLayers.contains(ink->layerId()) ||
            (!excludedInks.isEmpty() && excludedInks.contains(ink.get())))
            continue;
        const QPointF first = ink->points.first();
        const QPointF last = ink->points.last();
        take(first);
        take(last);
        // This is the middle of the straight line between the ends, not a point on the stroke:
        // ends (0, 0) and (10, 4) give (5, 2).
        take((first + last) / 2);
    }
}

}  // namespace

// Returns one result per point, in the order given; a point with nothing in reach comes back
// unchanged.
QList<QPointF> snapWritingPoints(const QList<QPointF>& points, const NotePage& page,
                                 const QSet<const NoteText*>& excluded, bool grid, bool objects, double radius,
                                 const QSet<const Ink*>& excludedInks) {
    QList<Snapper> snappers;
    snappers.reserve(points.size());
    for (const QPointF& point : points)
        snappers.append(Snapper{point, point, radius, radius});
    auto consider = [&snappers](QPointF candidate) {
        for (Snapper& snapper : snappers)
            snapper.consider(candidate);
    };
    if (grid) {
        // Each point is offered only its own nearest crossing, and only when both directions have
        // rules. Coming before the objects, the crossing wins when an object is equally near.
        for (Snapper& snapper : snappers) {
            const std::optional<double> x = nearestRule(snapper.point.x(), page.width, page.ruleSpacing);
            const std::optional<double> y = nearestRule(snapper.point.y(), page.height, page.ruleSpacing);
            if (x && y)
                snapper.consider(QPointF(*x, *y));
        }
    }
    // One walk over the page serves all the points, so the corners of each object are worked out
    // once.
    if (objects)
        forEachSnapCandidate(page, excluded, excludedInks, consider);
    QList<QPointF> results;
    results.reserve(snappers.size());
    for (const Snapper& snapper : snappers)
        results.append(snapper.result);
    return results;
}

WritingSnapTargets::WritingSnapTargets(const NotePage& page, const QSet<const NoteText*>& excluded,
                                       const QSet<const Ink*>& excludedInks)
    : width_(page.width), height_(page.height), spacing_(page.ruleSpacing) {
    // The candidates in the order of snapWritingPoints; a coordinate that is not finite
    // never snaps there, so it is left out.
    int order = 0;
    auto add = [this, &order](QPointF candidate) {
        if (std::isfinite(candidate.x()))
            xs_.emplace_back(candidate.x(), order);
        if (std::isfinite(candidate.y()))
            ys_.emplace_back(candidate.y(), order);
        // Counted even when a coordinate was left out, so the number stays the candidate's place
        // in the walk.
        ++order;
    };
    forEachSnapCandidate(page, excluded, excludedInks, add);
    // Pairs sort by coordinate and then by order, so among equal coordinates the earliest
    // candidate stands first. The searches in nearest() depend on this.
    std::sort(xs_.begin(), xs_.end());
    std::sort(ys_.begin(), ys_.end());
}

// Returns the coordinate on one axis closer to at than best, or fallback when there is none. Only
// the neighbours on either side can win. With entries (10, 0), (20, 2) and (20, 5), at 15 and best
// 8, both 10 and 20 are 5 away, and 10 is taken because its order 0 comes before 2.
double WritingSnapTargets::nearest(const Axis& axis, double at, double best, double fallback) {
    if (axis.empty() || !std::isfinite(at))
        return fallback;
    // The first entry at or after `at` is the earliest candidate of its coordinate; the
    // earliest of the coordinate before it is found by a second search.
    const auto after = std::lower_bound(axis.begin(), axis.end(), std::pair(at, -1));
    double value = fallback;
    std::optional<int> order;  // the place of the candidate after `at`, when it snaps
    if (after != axis.end() && after->first - at < best) {
        value = after->first;
        order = after->second;
        best = after->first - at;
    }
    if (after != axis.begin()) {
        // std::prev gives the latest candidate of the lower coordinate. Searching again with -1,
        // which is below every order, finds the earliest.
        const auto before = std::lower_bound(axis.begin(), after, std::pair(std::prev(after)->first, -1));
        const double distance = at - before->first;
        // An equal distance counts only against the candidate above, which has set order. Without
        // that test, a candidate exactly at the radius or only as near as the grid crossing would
        // win.
        if (distance < best || (distance == best && order && before->second < *order))
            value = before->first;
    }
    return value;
}

// Has to choose as snapWritingPoints does for the page these targets were built from; a change to
// the tie rules belongs in both.
QList<QPointF> WritingSnapTargets::snap(const QList<QPointF>& points, bool grid, bool objects, double radius) const {
    QList<QPointF> results;
    results.reserve(points.size());
    for (const QPointF& point : points) {
        Snapper snapper{point, point, radius, radius};
        if (grid) {
            const std::optional<double> x = nearestRule(point.x(), width_, spacing_);
            const std::optional<double> y = nearestRule(point.y(), height_, spacing_);
            if (x && y)
                snapper.consider(QPointF(*x, *y));
        }
        // What the grid reached becomes the distance to beat and the value to fall back on, so an
        // axis without a nearer object keeps its crossing or its original coordinate.
        QPointF result = snapper.result;
        if (objects) {
            // The grid came first, so a candidate only as near as its crossing loses.
            result.setX(nearest(xs_, point.x(), snapper.bestX, result.x()));
            result.setY(nearest(ys_, point.y(), snapper.bestY, result.y()));
        }
        results.append(result);
    }
    return results;
}

// Finds the smallest non-zero pull on each axis. Zero counts as not snapped: horizontal pulls of
// 0, 5 and -3 give -3, and an axis without a pull gives 0. Equal sizes keep the earlier one, and
// surplus entries of the longer list are ignored.
QPointF leastSnapPull(const QList<QPointF>& points, const QList<QPointF>& snapped) {
    std::optional<double> dx, dy;
    for (qsizetype i = 0; i < points.size() && i < snapped.size(); ++i) {
        const double x = snapped[i].x() - points[i].x();
        const double y = snapped[i].y() - points[i].y();
        if (x != 0 && (!dx || std::abs(x) < std::abs(*dx)))
            dx = x;
        if (y != 0 && (!dy || std::abs(y) < std::abs(*dy)))
            dy = y;
    }
    return QPointF(dx.value_or(0), dy.value_or(0));
}

QList<QPointF> objectSnapPoints(const NoteText& object) {
    const QPointF centre(object.x + object.width / 2, object.y + object.height / 2);
    const double c = std::cos(object.angle);
    const double s = std::sin(object.angle);
    const double w = object.width / 2;
    const double h = object.height / 2;
    QList<QPointF> points;
    // The corners are turned about the centre. For a 40 x 20 object at (0, 0) turned by a quarter,
    // the corner (-20, -10) becomes (10, -20) and lands at (30, -10) on the page.
    for (QPointF corner : {QPointF(-w, -h), QPointF(w, -h), QPointF(w, h), QPointF(-w, h)})
        points.append(centre + QPointF(corner.x() * c - corner.y() * s, corner.x() * s + corner.y() * c));
    points.append(centre);
    return points;
}

QPointF snapWritingPoint(QPointF point, const NotePage& page, const QSet<const NoteText*>& excluded, bool grid,
                         bool objects, double radius, const QSet<const Ink*>& excludedInks) {
    return snapWritingPoints({point}, page, excluded, grid, objects, radius, excludedInks).first();
}

// Moves the objects in place. A command that starts with "space" spreads them, downwards unless it
// is spaceX; other unknown commands move nothing.
void arrangeWritingObjects(const QList<NoteTextPtr>& objects, const QString& command) {
    if (objects.size() < 2)
        return;
    auto moveBy = [](NoteText& object, double dx, double dy) {
        object.x += dx;
        object.y += dy;
    };

    if (command.startsWith(QLatin1String("space"))) {
        // The outer two mark the span, so with only two there is nothing between them to spread.
        // This also keeps the divisor for the gap at 2 or more.
        if (objects.size() < 3)
            return;
        const bool horizontal = command == QLatin1String("spaceX");
        struct Item {
            NoteText* object;
            QRectF box;
        };
        QList<Item> items;
        for (const NoteTextPtr& object : objects)
            items.append({object.get(), boundingBox(*object)});
        // Sorts the local list only, leaving the caller's order alone; objects with equal edges
        // keep their given order.
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            return horizontal ? a.box.left() < b.box.left() : a.box.top() < b.box.top();
        });
        double total = 0;
        for (const Item& item : items)
            total += horizontal ? item.box.width() : item.box.height();
        const double extent = horizontal ? items.last().box.right() - items.first().box.left()
                                         : items.last().box.bottom() - items.first().box.top();
        // Widths 10, 20 and 10 over an extent of 100 leave gaps of 30, with left edges at 0, 40
        // and 90. When the boxes are wider together than the extent, the gap is negative and they
        // overlap evenly.
        const double gap = (extent - total) / double(items.size() - 1);
        double cursor = horizontal ? items.first().box.left() : items.first().box.top();
        for (const Item& item : items) {
            if (horizontal) {
                moveBy(*item.object, cursor - item.box.left(), 0);
                cursor += item.box.width() + gap;
            } else {
                moveBy(*item.object, 0, cursor - item.box.top());
                cursor += item.box.height() + gap;
            }
        }
        return;
    }

    // The union by hand: QRectF::united skips boxes without area.
    const QRectF firstBox = boundingBox(*objects.first());
    // Starts from a real box and not from zero, which would pull the page's corner into the union.
    double left = firstBox.left(), top = firstBox.top(), right = firstBox.right(), bottom = firstBox.bottom();
    for (const NoteTextPtr& object : objects) {
        const QRectF box = boundingBox(*object);
        left = std::min(left, box.left());
        top = std::min(top, box.top());
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
    // The union is complete before the first move, so all objects align to the same edges whatever
    // their order. With left edges at 10 and 30, "left" shifts the second by -20.
    for (const NoteTextPtr& object : objects) {
        const QRectF box = boundingBox(*object);
        if (command == QLatin1String("left"))
            moveBy(*object, bounds.left() - box.left(), 0);
        else if (command == QLatin1String("centerX"))
            moveBy(*object, bounds.center().x() - box.center().x(), 0);
        else if (command == QLatin1String("right"))
            moveBy(*object, bounds.right() - box.right(), 0);
        else if (command == QLatin1String("top"))
            moveBy(*object, 0, bounds.top() - box.top());
        else if (command == QLatin1String("centerY"))
            moveBy(*object, 0, bounds.center().y() - box.center().y());
        else if (command == QLatin1String("bottom"))
            moveBy(*object, 0, bounds.bottom() - box.bottom());
    }
}

}  // namespace notes
