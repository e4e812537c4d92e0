#include "editor/LassoContact.h"

#include "editor/EditorScreenState.h"
#include "ink/InkHitTest.h"
#include "ink/InkRenderBounds.h"
#include "model/NoteText.h"

#include <QPolygonF>

#include <algorithm>

namespace notes {

namespace {

// The lasso kind of a page object.
QString lassoKind(const NoteText& object) {
    if (object.isFormula())
        return QStringLiteral("text");
    if (object.isPhoto())
        return QStringLiteral("photo");
    if (object.isShape())
        return QStringLiteral("shape");
    if (object.isStickyNote())
        return QStringLiteral("sticky");
    return QStringLiteral("text");
}

}  // namespace

bool LassoContact::nothingSelected() const { return editor_.selectedInk.isEmpty() && editor_.selectedTexts.isEmpty(); }

QPointF LassoContact::start(QPointF point) {
    // On the selection the contact drags it; anywhere else it draws a lasso.
    const bool hasSelection = !nothingSelected();
    lasso_ = !(editor_.selectionRect && hasSelection && editor_.selectionRect->contains(point));
    return point;
}

void LassoContact::begin(const ContactStart& start) {
    if (!lasso_)
        return;
    editor_.selectedInk.clear();
    editor_.selectedTexts.clear();
    editor_.lassoPath = {start.point};
    editor_.selectionRect = QRectF(start.point, QSizeF(0, 0));
}

bool LassoContact::movesLive() const { return nothingSelected(); }

bool LassoContact::move(QPointF p, const series::PointerEvent&) {
    EditorScreenState& editor = editor_;
    // The lasso path grows.
    if (nothingSelected()) {
        editor.lassoPath.append(p);
        const QRectF rect = editor.selectionRect.value_or(QRectF(p, QSizeF(0, 0)));
        editor.selectionRect = QRectF(QPointF(std::min(rect.left(), p.x()), std::min(rect.top(), p.y())),
                                      QPointF(std::max(rect.right(), p.x()), std::max(rect.bottom(), p.y())));
        return true;
    }
    // The selection moves, snapped.
    const QPointF d = p - editor.lastPoint.value_or(p);
    const QPointF corner = editor.selectionRect ? editor.selectionRect->topLeft() : QPointF();
    QSet<const NoteText*> excluded;
    for (const auto& object : std::as_const(editor.selectedTexts))
        excluded.insert(object.get());
    const QPointF step = editor.writingSnap(corner + d, excluded) - corner;
    if (step.isNull())
        return true;
    const NotePagePtr current = editor.page();
    for (const int at : std::as_const(editor.selectedInk)) {
        if (at < 0 || at >= current->ink.size())
            continue;
        const InkPtr& ink = current->ink[at];
        QList<QPointF> points = ink->points.items();
        for (QPointF& each : points)
            each += step;
        QList<GeometryClip> clips;
        for (const GeometryClip& clip : ink->clips()) {
            QList<QPointF> corners = clip.points();
            for (QPointF& each : corners)
                each += step;
            clips.append(clip.withPoints(corners));
        }
        auto moved = std::make_shared<Ink>(points, ink->color(), ink->width(),
                                           InkOptions{.z = current->nextZ(),
                                                      .layerId = current->activeLayerId,
                                                      .penStyle = ink->penStyle(),
                                                      .smooth = ink->smooth(),
                                                      .linePattern = ink->linePattern(),
                                                      .pressures = ink->pressures.items(),
                                                      .nibs = ink->nibs.items(),
                                                      .marker = ink->marker(),
                                                      .cover = ink->cover(),
                                                      .revealed = ink->revealed(),
                                                      .stickyId = ink->stickyId(),
                                                      .clips = clips,
                                                      .audioId = ink->audioId(),
                                                      .audioMs = ink->audioMs(),
                                                      .commentId = ink->commentId});
        current->ink[at] = moved;
    }
    for (const auto& object : std::as_const(editor.selectedTexts)) {
        object->x += step.x();
        object->y += step.y();
    }
    if (editor.selectionRect)
        editor.selectionRect->translate(step);
    for (QPointF& each : editor.lassoPath)
        each += step;
    return true;
}

// A lasso only selects: the page has not changed.
bool LassoContact::savesOnUp() const { return !nothingSelected(); }

void LassoContact::commit(const series::PointerEvent&) { nothingSelectedAtCommit_ = nothingSelected(); }

void LassoContact::afterCommit() {
    EditorScreenState& editor = editor_;
    // The lasso selects what it encloses or touches.
    const QList<QPointF>& lassoPath = editor.lassoPath;
    if (!nothingSelectedAtCommit_ || lassoPath.size() < 2)
        return;
    const NotePagePtr current = editor.page();
    const QPolygonF polygon(lassoPath);
    QList<QPointF> outline = lassoPath;
    outline.append(lassoPath.first());
    const QRectF area = polygon.boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01);
    if (editor.lassoTargets.contains(QStringLiteral("ink")) && current->canWrite()) {
        for (qsizetype i = 0; i < current->ink.size(); ++i) {
            const InkPtr& ink = current->ink[i];
            if (ink->layerId() != current->activeLayerId)
                continue;
            const double grow = ink->width() / 2 + 4;
            if (!inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow).intersects(area))
                continue;
            const bool inside = std::all_of(ink->points.begin(), ink->points.end(),
                                            [&](QPointF p) { return polygon.containsPoint(p, Qt::OddEvenFill); });
            if (inside || lassoTouchesInk(outline, ink))
                editor.selectedInk.insert(int(i));
        }
    }
    for (const NoteTextPtr& object : current->texts) {
        if (!editor.lassoTargets.contains(lassoKind(*object)) || !current->canEdit(*object))
            continue;
        if (polygon.containsPoint(object->visibleCenter(), Qt::OddEvenFill) || lassoTouchesText(outline, *object))
            editor.selectedTexts.insert(object);
    }
    editor.expandWritingGroup();
    editor.selectionRect = editor.selectedBounds().value_or(polygon.boundingRect());
    editor.selectionRotation = 0;
    editor.tool = Tool::hand;
}

}  // namespace notes

