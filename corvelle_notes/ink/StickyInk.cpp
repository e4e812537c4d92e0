/*
 * Ties ink and shapes to sticky notes so that they travel with them. A new stroke is attached to
 * the topmost note under its first point. Before a note moves, the preparation claims what lies on
 * it and cuts what crosses its edge, using the note's box at that time; the transform then carries
 * whatever bears the note's id. Strokes are replaced by copies when they are cut or moved, while
 * other page objects are changed in place.
 */
#include "ink/StickyInk.h"

#include "ink/GeometryClipPath.h"
#include "ink/InkRenderBounds.h"
#include "model/Ids.h"

#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

namespace notes {

namespace json = boost::json;

namespace {

QPointF rotated(QPointF d, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {d.x() * c - d.y() * s, d.x() * s + d.y() * c};
}

QPointF centreOf(const NoteText& object) {
    return {object.x + object.width / 2, object.y + object.height / 2};
}

// The note's box in page coordinates: its four corners, rotated about its centre.
QList<QPointF> notePolygon(const NoteText& note) {
    const double w = note.width / 2;
    const double h = note.height / 2;
    const QPointF c = centreOf(note);
    QList<QPointF> corners;
    for (QPointF corner : {QPointF(-w, -h), QPointF(w, -h), QPointF(w, h), QPointF(-w, h)})
        corners.append(c + rotated(corner, note.angle));
    return corners;
}

QPainterPath polygonPath(const QList<QPointF>& points) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (!points.isEmpty()) {
        path.addPolygon(QPolygonF(points));
        path.closeSubpath();
    }
    return path;
}

bool isEmptyArea(const QPainterPath& path) {
    const QRectF bounds = path.boundingRect();
    // An area without width or height counts as empty, so shapes that merely share an edge do not
    // overlap.
    return !(bounds.width() > 0) || !(bounds.height() > 0);
}

QPainterPath rectPath(const QRectF& rect) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(rect);
    return path;
}

enum class Overlap { None, Inside, Crossing };

// Inside means that nothing of the area is left once the note is taken away. The intersection has
// to be tested first, because an empty area would also leave nothing.
Overlap overlapOf(const QPainterPath& area, const QPainterPath& note) {
    if (isEmptyArea(area.intersected(note)))
        return Overlap::None;
    if (isEmptyArea(area.subtracted(note)))
        return Overlap::Inside;
    return Overlap::Crossing;
}

// A copy of the stroke that stays in its page in the stroke's place: it keeps its
// comment and live ids.
InkPtr movedCopy(const Ink& ink, std::optional<QList<QPointF>> points = std::nullopt) {
    return ink.copy({.points = std::move(points), .keepCommentId = true, .keepLiveId = true});
}

int layerIndex(const NotePage& page, const QString& layerId) {
    for (qsizetype i = 0; i < page.drawingLayers.size(); ++i) {
        if (page.drawingLayers[i].id == layerId)
            return int(i);
    }
    // An unknown layer sorts below all the page's layers.
    return -1;
}

}  // namespace

bool stickyContains(const NoteText& note, QPointF point) {
    // Turning the point back about the note's centre lets a rotated note be tested as an upright
    // box, with its border included.
    const QPointF local = rotated(point - centreOf(note), -note.angle);
    if (!note.isStickyNote())
        return false;
    return std::abs(local.x()) <= note.width / 2 && std::abs(local.y()) <= note.height / 2;
}

void attachStickyInk(const NotePage& page, Ink& stroke) {
    if (stroke.points.isEmpty())
        return;
    QList<const NoteText*> notes;
    for (const NoteTextPtr& object : page.texts) {
        if (object->isStickyNote() && page.isVisible(*object))
            notes.append(object.get());
    }
    // Orders the notes from bottom to top, by layer and then by z. The sort is stable, so of two
    // equal notes the later one in the page counts as higher.
    std::stable_sort(notes.begin(), notes.end(), [&](const NoteText* a, const NoteText* b) {
        const int la = layerIndex(page, a->layerId());
        const int lb = layerIndex(page, b->layerId());
        return la != lb ? la < lb : a->z() < b->z();
    });
    const QPointF first = stroke.points.first();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        // Only the stroke's first point decides, and only notes on its own layer qualify. Without
        // a match the stroke's sticky id is left as it was.
        if ((*it)->layerId() == stroke.layerId() && stickyContains(**it, first)) {
            stroke.setStickyId((*it)->id());
            return;
        }
    }
}

QList<StickyInkCut> prepareStickyMove(NotePage& page, const NoteText& note) {
    QList<StickyInkCut> cuts;
    if (!note.isStickyNote() || !(note.width > 0) || !(note.height > 0))
        return cuts;
    const QList<QPointF> polygon = notePolygon(note);
    const GeometryClip keep(polygon, false);
    const GeometryClip cut(polygon, true);
    const QPainterPath notePath = polygonPath(polygon);

    // Runs from the end because a cut inserts a piece after the current index; that shifts only
    // strokes already handled.
    for (qsizetype i = page.ink.size() - 1; i >= 0; --i) {
        const InkPtr stroke = page.ink[i];
        if (stroke->layerId() != note.layerId() || stroke->points.isEmpty())
            continue;
        // An attached stroke is examined again only while it has no clips. A piece cut earlier
        // therefore keeps its note and is not cut again here.
        const bool attachedHere = stroke->stickyId() == note.id() && stroke->clips().isEmpty();
        const bool freeAbove = !stroke->stickyId() && stroke->z() > note.z();
        if (!attachedHere && !freeAbove)
            continue;
        // The overlap is judged on the rectangle of the stroke's render bounds, reduced by its
        // clips, not on the line itself.
        const QPainterPath area = clippedGeometry(rectPath(inkRenderBounds(stroke)), stroke->clips());
        switch (overlapOf(area, notePath)) {
        case Overlap::None:
            // Also releases a stroke that was attached to this note but no longer overlaps it.
            stroke->setStickyId(std::nullopt);
            break;
        case Overlap::Inside:
            stroke->setStickyId(note.id());
            break;
        case Overlap::Crossing: {
            InkPtr inside = movedCopy(*stroke);
            inside->setStickyId(note.id());
            // Both pieces keep all the points and the earlier clips; only the added clip differs,
            // one keeping the note's area and the other cutting it out.
            inside->setClips(stroke->clips() + QList<GeometryClip>{keep});
            InkPtr outside = movedCopy(*stroke);
            outside->setStickyId(std::nullopt);
            outside->setClips(stroke->clips() + QList<GeometryClip>{cut});
            // The outer piece takes the original's place and the inner one follows directly, so
            // the two stay together in the stroke order. The original goes into the result with
            // both pieces.
            page.ink[i] = outside;
            page.ink.insert(i + 1, inside);
            cuts.append({stroke, outside, inside});
            break;
        }
        }
    }

    // The loop runs over a copy of the list, because slices are appended to the page's own list
    // and must not be visited themselves.
    const QList<NoteTextPtr> objects = page.texts;
    for (const NoteTextPtr& object : objects) {
        // Width and height must be positive, as the note's corners are divided by them below.
        if (!object->shape || object->locked || object->layerId() != note.layerId() || object->stickyId() ||
            !(object->z() > note.z()) || !(object->width > 0) || !(object->height > 0))
            continue;
        const QSizeF size(object->width, object->height);
        const QPointF centre = centreOf(*object);
        QList<QPointF> local;      // the note in the object's box
        QList<QPointF> fractions;  // the same as fractions of the box
        for (const QPointF& corner : polygon) {
            const QPointF p = rotated(corner - centre, -object->angle) + QPointF(size.width() / 2, size.height() / 2);
            local.append(p);
            // An object's clip is stored relative to its box, unlike a stroke's, which is in page
            // coordinates. A corner 50 from the left of a box 200 wide becomes 0.25.
            fractions.append(QPointF(p.x() / size.width(), p.y() / size.height()));
        }
        const QPainterPath area = clippedGeometry(rectPath(QRectF(QPointF(0, 0), size)), object->clips, size);
        switch (overlapOf(area, polygonPath(local))) {
        case Overlap::None:
            break;
        case Overlap::Inside:
            object->setStickyId(note.id());
            break;
        case Overlap::Crossing: {
            // Each slice gets an id of its own, also when one move cuts several shapes.
            json::object form = object->toJson();
            form["id"] = (newId() + QStringLiteral("-slice")).toStdString();
            NoteTextPtr slice = NoteText::fromJson(form);
            slice->clips = object->clips + QList<GeometryClip>{GeometryClip(fractions, false)};
            slice->setStickyId(note.id());
            page.texts.append(slice);
            // The original object remains as the part outside the note and stays unattached.
            object->clips = object->clips + QList<GeometryClip>{GeometryClip(fractions, true)};
            break;
        }
        }
    }
    return cuts;
}

void transformStickyInk(NotePage& page, const NoteText& before, const NoteText& after) {
    // The old width and height are divisors for the scale, so a note without area cannot be
    // transformed.
    if (!after.isStickyNote() || !(before.width > 0) || !(before.height > 0))
        return;
    if (before.x == after.x && before.y == after.y && before.angle == after.angle && before.width == after.width &&
        before.height == after.height)
        return;
    const QPointF from = centreOf(before);
    const QPointF to = centreOf(after);
    const double sx = after.width / before.width;
    const double sy = after.height / before.height;
    // Takes a page point into the old note's upright frame, scales it, then turns and places it
    // with the new note. When an unrotated note grows from 100 to 200 wide, a point 10 right of
    // its centre ends 20 right of the new centre.
    auto project = [&](QPointF p) {
        const QPointF local = rotated(p - from, -before.angle);
        return rotated(QPointF(local.x() * sx, local.y() * sy), after.angle) + to;
    };
    const QString& id = after.id();

    for (qsizetype i = 0; i < page.ink.size(); ++i) {
        const Ink& stroke = *page.ink[i];
        if (stroke.stickyId() != id)
            continue;
        QList<QPointF> points;
        points.reserve(stroke.points.size());
        for (const QPointF& p : stroke.points)
            points.append(project(p));
        InkPtr moved = movedCopy(stroke, std::move(points));
        QList<GeometryClip> clips;
        // Stroke clips lie in page coordinates and need the same projection as the points, or the
        // cut edge would stay behind.
        for (const GeometryClip& clip : stroke.clips()) {
            QList<QPointF> corners;
            for (const QPointF& p : clip.points())
                corners.append(project(p));
            clips.append(clip.withPoints(corners));
        }
        moved->setClips(clips);
        page.ink[i] = moved;
    }

    for (const NoteTextPtr& object : page.texts) {
        if (object->stickyId() != id)
            continue;
        // The centre has to be taken before the size changes, since it is derived from the width
        // and height. The new corner is then worked back from the moved centre. The clips need no
        // change, being fractions of the box.
        const QPointF centre = project(centreOf(*object));
        object->width *= sx;
        object->height *= sy;
        object->x = centre.x() - object->width / 2;
        object->y = centre.y() - object->height / 2;
        object->angle += after.angle - before.angle;
    }
}

}  // namespace notes
