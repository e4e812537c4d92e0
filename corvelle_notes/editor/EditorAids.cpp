#include "editor/EditorAids.h"

#include "editor/EditorScreenState.h"
#include "editor/AidTrace.h"
#include "editor/PageCanvas.h"
#include "editor/WritingAidControls.h"
#include "design/SafeInsets.h"

#include <QLineF>

#include <algorithm>
#include <numbers>

namespace notes {

namespace {

bool isCircular(const QString& kind) {
    return kind == QLatin1String("protractor") || kind == QLatin1String("compass");
}

// The size an aid of the kind is added at, in screen pixels.
double baseSize(const QString& kind) {
    if (kind == QLatin1String("ruler"))
        return WritingAidGeometry::kRulerDesignLength;
    if (kind == QLatin1String("protractor"))
        return 200;
    if (kind == QLatin1String("compass"))
        return 140;
    return 280;
}

}  // namespace

const QList<EditorAids::Kind>& EditorAids::kinds() {
    static const QList<Kind> table{
        {QStringLiteral("ruler"), QStringLiteral("定規")},
        {QStringLiteral("protractor"), QStringLiteral("分度器")},
        {QStringLiteral("compass"), QStringLiteral("コンパス")},
        {QStringLiteral("triangle45"), QStringLiteral("三角定規 45°")},
        {QStringLiteral("triangle30"), QStringLiteral("三角定規 30° / 60°")},
    };
    return table;
}

QString EditorAids::labelOf(const QString& kind) {
    for (const Kind& each : kinds())
        if (each.kind == kind)
            return each.label;
    return {};
}

EditorAids::EditorAids(EditorAidsView view, QObject* parent) : QObject(parent), view_(std::move(view)) {}

double EditorAids::clampLength(double length) {
    if (!std::isfinite(length))
        return 180;
    return std::clamp(length, kMinLength, kMaxLength);
}

QList<DraftingAid>& EditorAids::writingAids() const { return view_.page()->draftingAids; }

DraftingAid* EditorAids::activeAid() const {
    if (!selectedAidId_)
        return nullptr;
    for (DraftingAid& aid : writingAids())
        if (aid.id == *selectedAidId_)
            return &aid;
    return nullptr;
}

std::optional<QString> EditorAids::writingAid() const {
    if (const DraftingAid* aid = activeAid())
        return aid->kind;
    return std::nullopt;
}

void EditorAids::select(std::optional<qint64> id) {
    if (id == selectedAidId_)
        return;
    selectedAidId_ = id;
    readout_.clear();
    revision_.bump();
}

void EditorAids::setWritingAid(const std::optional<QString>& kind) {
    if (kind) {
        addWritingAid(*kind);
        return;
    }
    QList<DraftingAid>& aids = writingAids();
    // Only the active record goes: ids read from older files may repeat.
    if (selectedAidId_) {
        for (qsizetype i = 0; i < aids.size(); ++i) {
            if (aids[i].id == *selectedAidId_) {
                aids.removeAt(i);
                break;
            }
        }
    }
    selectedAidId_ = aids.isEmpty() ? std::nullopt : std::optional<qint64>(aids.last().id);
    readout_.clear();
    revision_.bump();
}

void EditorAids::removeActiveAid() {
    setWritingAid(std::nullopt);
    persistWritingAids();
}

void EditorAids::toggleWritingAid(const QString& kind) {
    if (writingAid() == kind)
        removeActiveAid();
    else
        addWritingAid(kind);
}

QList<DraftingAid> EditorAids::aidStack() const {
    QList<DraftingAid> stack = writingAids();
    if (selectedAidId_) {
        for (qsizetype i = 0; i < stack.size(); ++i) {
            if (stack[i].id == *selectedAidId_) {
                stack.append(stack.takeAt(i));
                break;
            }
        }
    }
    return stack;
}

WritingAidGeometry EditorAids::aidGeometry() const {
    if (const DraftingAid* aid = activeAid())
        return WritingAidGeometry::of(*aid);
    const NotePagePtr page = view_.page();
    return WritingAidGeometry(QStringLiteral("ruler"), QPointF(page->width / 2, page->height / 2), 180, 0);
}

QSizeF EditorAids::pageSize() const {
    const NotePagePtr page = view_.page();
    return {page->width, page->height};
}

double EditorAids::aidScreenScale() const {
    const double scale = view_.viewScale ? view_.viewScale() : 1.0;
    return std::clamp(std::isfinite(scale) ? scale : 1.0, 0.05, 100.0);
}

bool EditorAids::addWritingAid(const QString& kind) {
    const NotePagePtr page = view_.page();
    QList<DraftingAid>& aids = page->draftingAids;
    if (aids.size() >= kMaxAids)
        return false;
    const std::optional<QPointF> visible = view_.visibleCentre ? view_.visibleCentre() : std::nullopt;
    const QPointF centre = visible.value_or(QPointF(page->width / 2, page->height / 2));
    double base = baseSize(kind);
    if (const std::optional<QSizeF> canvas = view_.canvasSize ? view_.canvasSize() : std::nullopt) {
        double limit = std::min(canvas->width() * 0.65, canvas->height() * 0.45);
        if (isCircular(kind))
            limit /= 2;
        base = std::min(base, limit);
    }
    const double longest = std::max(page->width, page->height);
    const double length = clampLength(std::min(std::max(base / aidScreenScale(), 40.0), longest));
    qint64 highest = 0;
    for (const DraftingAid& aid : aids)
        highest = std::max(highest, aid.id);
    const qint64 id = std::max(lastAidId_, highest) + 1;
    lastAidId_ = id;

    DraftingAid aid;
    aid.id = id;
    aid.kind = kind;
    aid.length = length;
    aid.angle = 0;
    aid.sweep = std::numbers::pi / 2;
    aid.x = centre.x();
    aid.y = centre.y();
    const QPointF shift = centre - WritingAidGeometry::of(aid).bounds().center();
    aid.x += shift.x();
    aid.y += shift.y();
    aids.append(aid);
    selectedAidId_ = id;
    readout_.clear();
    revision_.bump();
    persistWritingAids();
    return true;
}

void EditorAids::persistWritingAids() {
    if (view_.persist)
        view_.persist(view_.page()->id);
}

void EditorAids::setAidLength(double length) {
    DraftingAid* aid = activeAid();
    if (!aid)
        return;
    updateAidVisuals([&] { aid->length = clampLength(length); });
}

void EditorAids::resetAidReference() {
    DraftingAid* aid = activeAid();
    if (!aid || !aid->reference)
        return;
    updateAidVisuals([&] { aid->reference.reset(); });
    readout_.clear();
    persistWritingAids();
}

void EditorAids::updateAidVisuals(const std::function<void()>& change) {
    if (change)
        change();
    revision_.bump();
}

// The editor's side of the aids: the pointers they hold and the compass and zoom window
// state the shared operations end.

bool EditorScreenState::aidContactActive() const { return !aidPointers.isEmpty(); }

void EditorScreenState::finishCompass(bool cancel) {
    Q_UNUSED(cancel);
    // Without a compass stroke there is nothing to end.
    if (!compassInk)
        return;
}

void EditorScreenState::deselectAid() { aids().deselect(); }

void EditorScreenState::closeZoomPane() {
    zoomPaneOpen = false;
    zoomPanePointer.reset();
    zoomPaneInk.reset();
}

void EditorScreenState::placeAidControls() {
    const DraftingAid* aid = aids_->activeAid();
    if (!aid || !editing || !canvas_) {
        if (aidControls)
            aidControls->hide();
        return;
    }
    if (!aidControls) {
        QPointer<EditorScreenState> self(this);
        aidControls = new WritingAidControls(
            [self] {
                if (self && self->mounted_)
                    self->aids().resetAidReference();
            },
            [self] {
                if (!self || !self->mounted_ || self->contactPointer || !self->aidPointers.isEmpty())
                    return;
                EditorScreenState& editor = *self;
                editor.setState([&] {
                    editor.finishCompass();
                    editor.aidTrace.reset();
                    editor.aids().removeActiveAid();
                });
            },
            this);
        connect(&aids_->aidRevision(), &RepaintCounter::changed, aidControls, [this] { placeAidControls(); });
        connect(&aids_->aidReadout(), &ObservableText::changed, aidControls, [this] { placeAidControls(); });
    }
    WritingAidControlsContent content;
    content.readout = aids_->aidReadout().value();
    content.resettable = aid->kind == QLatin1String("protractor") && aid->reference.has_value();
    content.idle = !contactPointer && aidPointers.isEmpty();
    aidControls->setContent(content);
    std::optional<QPointF> anchor;
    if (!canvas_->layout().pageBox.isEmpty()) {
        const QRectF bounds = WritingAidGeometry::of(*aid).bounds();
        const double scale = canvas_->layout().pageScale;
        anchor = canvas_->mapTo(this, canvas_->fromPageBox(QPointF(bounds.center().x() * scale, bounds.top() * scale)));
    }
    aidControls->setGeometry(WritingAidControls::placement(anchor, QSizeF(size()), deviceSafeInsets(this).top()));
    aidControls->show();
    aidControls->raise();
}

bool EditorScreenState::tracesAids() const {
    return !tools_.laserOn() && !audioReview && (isPenTool() || tool == Tool::line);
}

void EditorScreenState::beginAidTrace(QPointF point) {
    aidTrace.reset();
    previousStrokePoint = point;
    if (!tracesAids())
        return;
    const double scale = aids_->aidScreenScale();
    const QList<DraftingAid> stack = aids_->aidStack();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].kind == QLatin1String("compass"))
            continue;
        const WritingAidGeometry shape = WritingAidGeometry::of(stack[i]);
        const int edge = shape.closestEdge(point);
        const QPointF near = shape.onEdge(point, edge);
        if (!shape.contains(point, 0) && QLineF(near, point).length() > AidTrace::kReach / scale)
            continue;
        aids_->select(stack[i].id);
        aidTrace = std::make_shared<AidTrace>(stack[i], edge, point, AidTrace::kZeroSlop / scale);
        gestureAllowed = false;
        aids_->aidReadout().setValue(aidTrace->readout());
        return;
    }
}

void EditorScreenState::captureAidDuringStroke(QPointF point) {
    if (!tracesAids())
        return;
    const QPointF from = previousStrokePoint.value_or(point);
    const QList<DraftingAid> stack = aids_->aidStack();
    std::optional<AidCrossing> best;
    qsizetype bestAt = -1;
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].kind == QLatin1String("compass"))
            continue;
        const std::optional<AidCrossing> crossing = WritingAidGeometry::of(stack[i]).crossing(from, point);
        if (crossing && (!best || crossing->t < best->t)) {
            best = crossing;
            bestAt = i;
        }
    }
    if (!best) {
        beginAidTrace(point);
        return;
    }
    aidTrace = std::make_shared<AidTrace>(stack[bestAt], best->edge, best->point, 0);
    aidTrace->setStartPending(false);
    aids_->select(stack[bestAt].id);
    gestureAllowed = false;
}

QPointF EditorScreenState::traceAid(QPointF point) {
    if (!aidTrace || !tracesAids())
        return point;
    const QPointF projected = aidTrace->project(point);
    aids_->aidReadout().setValue(aidTrace->readout());
    return projected;
}

void EditorScreenState::forgetAidPointers() {
    aidPointers.clear();
    aidTouches.clear();
    aidTrace.reset();
}

}  // namespace notes
