/*
 * Shows one comment as a card and turns pointer contacts on it into typing, card drags, thumbnail
 * actions, strokes or erasing. setInputs supplies the comment and callbacks, and paint and the hit
 * tests derive their rectangles from the same geometry methods. onPointer sends a contact either
 * to surfacePointer, which edits the comment's drawing in place, or to the tap and drag handling.
 * Handwriting is stored as fractions of the body and converted to body units for painting and
 * erasing. Finished strokes are painted through a cached raster, and finishStroke moves the live
 * stroke into that group.
 */
#include "editor/InlineCommentCard.h"

#include "editor/CommentPlacement.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "ink/InkCut.h"
#include "ink/InkHitTest.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace notes {

namespace json = boost::json;

namespace {

InkPtr scaled(const Ink& stroke, QSizeF body, bool up) {
    // Working on the JSON form carries along the fields that are not touched here. Only the points
    // under "p" and the width under "w" change.
    json::object object = stroke.toJson();
    // A side that is zero or negative counts as 1, so neither direction divides by zero.
    const double sx = body.width() > 0 ? body.width() : 1;
    const double sy = body.height() > 0 ? body.height() : 1;
    if (json::array* points = object.if_contains("p") ? object["p"].if_array() : nullptr) {
        for (json::value& point : *points) {
            json::array& pair = point.as_array();
            const double x = pair[0].to_number<double>(), y = pair[1].to_number<double>();
            pair[0] = up ? x * sx : x / sx;
            pair[1] = up ? y * sy : y / sy;
        }
    }
    // The width follows the horizontal factor alone. On a body 236 wide, a stored width of 0.0127
    // becomes about 3, whatever the body's height.
    const double width = object["w"].to_number<double>();
    object["w"] = up ? width * sx : width / sx;
    return Ink::fromJson(object);
}

// Strokes at a body size: one entry per stroke object, dropped with its stroke.
struct SizedInk {
    // The weak reference lets the stroke die while its entry remains; commentInkAtSize treats an
    // expired entry as a miss.
    std::weak_ptr<Ink> source;
    InkPtr ink;
    qint64 revision = 0;
    QSizeF size;
};
std::unordered_map<quint64, SizedInk>& sizedInk() {
    static std::unordered_map<quint64, SizedInk> cache;
    return cache;
}

void drawBrokenImage(QPainter& painter, QRectF box, QColor color) {
    const QRectF frame = QRectF(0, 0, 24, 20);
    painter.save();
    // The icon keeps its 24 x 20 size and is only centred. For a box at (12, 104) of 80 x 64 the
    // centre is (52, 136), so the origin moves to (40, 126).
    painter.translate(box.center() - frame.center());
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The outline is drawn as two open halves with gaps at the top and bottom edges, and the last
    // four points add the zigzag crack between them.
    path.moveTo(13, 0);
    path.lineTo(0, 0);
    path.lineTo(0, 20);
    path.lineTo(10, 20);
    path.moveTo(15, 0);
    path.lineTo(24, 0);
    path.lineTo(24, 20);
    path.lineTo(12, 20);
    path.moveTo(13, 0);
    path.lineTo(10, 8);
    path.lineTo(14, 12);
    path.lineTo(10, 20);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace

InkPtr commentInkToBody(const Ink& stroke, QSizeF body) {
    return scaled(stroke, body, true);
}

InkPtr commentInkToFractions(const Ink& stroke, QSizeF body) {
    return scaled(stroke, body, false);
}

InkPtr commentInkAtSize(const InkPtr& stroke, QSizeF size) {
    auto& cache = sizedInk();
    const auto it = cache.find(stroke->serial());
    // An entry counts only if its stroke still lives and both size and revision match. A stroke
    // has a single entry, so asking for it at another size replaces the earlier result.
    if (it != cache.end() && !it->second.source.expired() && it->second.size == size &&
        it->second.revision == stroke->revision())
        return it->second.ink;
    // Expired entries are swept only once the cache holds more than 256, which spares most calls
    // the full scan. Entries of living strokes stay, so the cache can grow past that number.
    if (cache.size() > 256)
        std::erase_if(cache, [](const auto& entry) { return entry.second.source.expired(); });
    // The sized stroke is built directly from the fields, without the JSON round trip of
    // commentInkToBody. Pressures and nibs are copied unscaled; only the points and the width
    // depend on the size.
    QList<QPointF> points;
    points.reserve(stroke->points.size());
    for (const QPointF& point : stroke->points)
        points << QPointF(point.x() * size.width(), point.y() * size.height());
    InkOptions options;
    options.penStyle = stroke->penStyle();
    options.smooth = stroke->smooth();
    options.linePattern = stroke->linePattern();
    options.pressures = stroke->pressures.items();
    options.nibs = stroke->nibs.items();
    options.marker = stroke->marker();
    InkPtr ink = std::make_shared<Ink>(std::move(points), stroke->color(), stroke->width() * size.width(), options);
    cache[stroke->serial()] = SizedInk{stroke, ink, stroke->revision(), size};
    return ink;
}

void paintCommentInk(QPainter& painter, const QList<InkPtr>& drawing, QSizeF size) {
    if (drawing.isEmpty() || size.isEmpty())
        return;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    // The strokes go onto a temporary page exactly as large as the body, so the page painter works
    // at a scale of 1. Paper and texts are switched off, which leaves only the ink over what is
    // already painted.
    NotePageOptions pageOptions;
    pageOptions.width = size.width();
    pageOptions.height = size.height();
    for (const InkPtr& stroke : drawing)
        pageOptions.ink << commentInkAtSize(stroke, size);
    auto page = std::make_shared<NotePage>(std::move(pageOptions));
    InkPainterOptions options;
    options.drawPaper = false;
    options.showTexts = false;
    options.layered = false;
    options.cacheStrokes = false;
    InkPainter(page, options).paint(painter, size);
    painter.restore();
}

InlineCommentCard::InlineCommentCard() {
    setPointerPolicy(series::PointerPolicy::Opaque);
}

InlineCommentCard::~InlineCommentCard() = default;

void InlineCommentCard::setInputs(InlineCommentCardInputs inputs) {
    // This has to be read before the inputs are replaced, because inkSurface answers from inputs_.
    // If the pen or eraser has just been switched off, the contact under way is ended, and its
    // onDrawingChanged call goes to the new callbacks.
    const bool hadSurface = inkSurface();
    inputs_ = std::move(inputs);
    if (hadSurface && !inkSurface())
        finishStroke();
    if (inputs_.images && inputs_.comment)
        inputs_.images->keepOnly(inputs_.comment->images);
    // The card's size follows the comment, so the bounds are set again at every build, before the
    // paint key is compared.
    setBounds(QRectF(QPointF(0, 0), cardSize()));
    // A build that leaves what the card shows as it was repaints nothing.
    PaintKey key = paintKey();
    if (key != paintKey_) {
        paintKey_ = std::move(key);
        markNeedsPaint();
    }
}

InlineCommentCard::PaintKey InlineCommentCard::paintKey() const {
    PaintKey key;
    key.comment = inputs_.comment.get();
    if (const ObjectComment* comment = key.comment) {
        key.text = comment->text;
        key.color = comment->color;
        key.size = cardSize();
        // Image strings are compared by the address of their character data, not by content, which
        // keeps the key cheap to build and compare.
        for (const QString& image : comment->images)
            key.images << image.constData();
        // Strokes change in place, so the serial alone would miss added points; the revision is
        // what makes such a stroke differ.
        for (const InkPtr& stroke : comment->drawing)
            key.drawing << std::pair(stroke->serial(), stroke->revision());
    }
    key.flags = {inputs_.selected, inputs_.editing, inputs_.readOnly, inputs_.drawEnabled, inputs_.eraseEnabled};
    key.surface = inputs_.surface;
    key.onSurface = inputs_.onSurface;
    key.textEditor = inputs_.textEditor;
    key.imageCache = inputs_.images;
    return key;
}

QSizeF InlineCommentCard::cardSize() const {
    return inputs_.comment ? commentCardSize(*inputs_.comment) : QSizeF(260, 180);
}

QRectF InlineCommentCard::bodyRect() const {
    const QSizeF size = cardSize();
    // The handle takes the place of a top inset. The default card of 260 x 180 gives a body at
    // (12, 28) of 236 x 140.
    return QRectF(kInset, kHandleHeight, size.width() - 2 * kInset, size.height() - kHandleHeight - kInset);
}

QRectF InlineCommentCard::textRect() const {
    QRectF text = bodyRect();
    if (inputs_.comment && !inputs_.comment->images.isEmpty())
        text.setBottom(text.bottom() - kThumbHeight);
    return text;
}

QRectF InlineCommentCard::partRect(const QString& key) const {
    if (!inputs_.comment)
        return {};
    const QString& id = inputs_.comment->id();
    if (key == QStringLiteral("comment-drag-handle-") + id)
        return QRectF(0, 0, cardSize().width(), kHandleHeight);
    if (key == QStringLiteral("comment-input-") + id)
        return textRect();
    // With no pen or eraser active, this key falls through to the empty rectangle like an unknown
    // one.
    if (key == QStringLiteral("comment-ink-surface-") + id && inkSurface())
        return bodyRect();
    return {};
}

QRectF InlineCommentCard::thumbRect(int index) const {
    const QRectF body = bodyRect();
    // The strip runs from the body's left edge along its bottom. On the default card, thumbnail 1
    // starts at x = 12 + 86 = 98 and y = 168 - 64 = 104. The index is not checked against the
    // number of images.
    return QRectF(body.left() + index * (kThumbWidth + kThumbGap), body.bottom() - kThumbHeight, kThumbWidth,
                  kThumbHeight);
}

std::shared_ptr<QTextLayout> InlineCommentCard::layOutText(const QString& text, qsizetype preeditPosition,
                                                           const QString& preedit) const {
    QString shown = text;
    if (!preedit.isEmpty())
        shown.insert(std::clamp<qsizetype>(preeditPosition, 0, text.size()), preedit);
    QFont font;
    font.setPixelSize(int(kFontSize));
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    if (!preedit.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = int(std::clamp<qsizetype>(preeditPosition, 0, text.size()));
        range.length = int(preedit.size());
        range.format.setFontUnderline(true);
        layout->setFormats({range});
    }
    const double width = textRect().width();
    double y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        // The width must be set before the height is read, since setting it is what lays the line
        // out. The running y then stacks the lines without gaps.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void InlineCommentCard::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    if (!inputs_.comment)
        return;
    const ObjectComment& comment = *inputs_.comment;
    const QSizeF size = cardSize();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF card(QPointF(0, 0), size);
    // The soft shadow, the surface and the border in the comment colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawRoundedRect(card.translated(0, 2).adjusted(-1, -1, 1, 1), kCornerRadius, kCornerRadius);
    painter.setBrush(QColor::fromRgba(inputs_.surface));
    painter.drawRoundedRect(card, kCornerRadius, kCornerRadius);
    QColor border = QColor::fromRgba(comment.color);
    border.setAlphaF(0.8f);
    // The border is inset by half its width so that it stays inside the card: by 1 when selected,
    // otherwise by 0.5.
    const double borderWidth = inputs_.selected ? 2 : 1;
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
                            kCornerRadius, kCornerRadius);
    // The drag handle's bar.
    QColor bar = QColor::fromRgba(inputs_.onSurface);
    bar.setAlphaF(0.28f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    painter.drawRoundedRect(QRectF((size.width() - kBarWidth) / 2, (kHandleHeight - kBarHeight) / 2, kBarWidth,
                                   kBarHeight),
                            kBarHeight / 2, kBarHeight / 2);

    // The text (with the editor's composing text and caret while edited), or the hint.
    painter.save();
    const QRectF text = textRect();
    painter.setClipRect(text);
    painter.translate(text.topLeft());
    // While editing, the text comes from the editor's own layout, so the text drawn and the caret
    // painted after it share one source. Otherwise the stored text is laid out afresh at each
    // paint.
    series::CanvasTextEditor* editor = inputs_.editing ? inputs_.textEditor : nullptr;
    std::shared_ptr<const QTextLayout> layout;
    if (editor)
        layout = editor->layout().layout;
    else if (!comment.text.isEmpty())
        layout = layOutText(comment.text);
    painter.setPen(QColor::fromRgba(inputs_.onSurface));
    if (layout && !layout->text().isEmpty()) {
        layout->draw(&painter, QPointF(0, 0));
    } else if (!inputs_.readOnly && (!editor || !editor->composing())) {
        QColor hint = QColor::fromRgba(inputs_.onSurface);
        hint.setAlphaF(0.45f);
        painter.setPen(hint);
        QFont font;
        font.setPixelSize(int(kFontSize));
        painter.setFont(font);
        painter.drawText(QRectF(QPointF(0, 0), text.size()), Qt::AlignLeft | Qt::AlignTop, kHint);
    }
    if (editor)
        editor->paint(painter);
    painter.restore();

    // The thumbnails.
    for (int i = 0; i < comment.images.size(); ++i) {
        const QRectF box = thumbRect(i);
        // Thumbnails run left to right, so the first one starting beyond the body ends the loop.
        // In a body from 12 to 248 the lefts are 12, 98, 184 and 270: three are drawn, the third
        // cut off at 248.
        if (box.left() >= bodyRect().right())
            break;
        painter.save();
        painter.setClipRect(bodyRect());
        QPainterPath rounded;
        rounded.addRoundedRect(box, kThumbRadius, kThumbRadius);
        painter.setClipPath(rounded, Qt::IntersectClip);
        const CommentImageCache::Entry entry =
            inputs_.images ? inputs_.images->image(comment.images[i]) : CommentImageCache::Entry{};
        QColor well = QColor::fromRgba(inputs_.onSurface);
        well.setAlphaF(0.08f);
        painter.fillRect(box, well);
        if (entry.state == CommentImageCache::State::ready) {
            const QSizeF source = entry.image.size();
            // The larger ratio makes the image cover the box, and the clip crops the excess. A 160
            // x 64 image in an 80 x 64 box gives max(0.5, 1) = 1, so 40 units are lost on each
            // side.
            const double cover = std::max(box.width() / source.width(), box.height() / source.height());
            const QSizeF shown = source * cover;
            painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown),
                              entry.image);
        } else if (entry.state == CommentImageCache::State::broken) {
            QColor icon = QColor::fromRgba(inputs_.onSurface);
            icon.setAlphaF(0.6f);
            drawBrokenImage(painter, box, icon);
        }
        painter.restore();
    }

    // The handwriting over the whole body: the finished strokes from their raster, the live
    // stroke over it.
    painter.save();
    painter.translate(bodyRect().topLeft());
    const QSizeF body = bodyRect().size();
    QList<InkPtr> finished;
    QList<std::pair<quint64, qint64>> key;
    for (const InkPtr& stroke : comment.drawing) {
        // The live stroke stays out of the raster's key. Otherwise each added point would change
        // its revision and force all the finished strokes to be drawn again.
        if (stroke == liveStroke_)
            continue;
        finished << stroke;
        key << std::pair(stroke->serial(), stroke->revision());
    }
    // The raster is made at device resolution so that ink stays sharp when zoomed. A device scale
    // of 1.5 and a pixel ratio of 2 give 3, so a 236 x 140 body becomes 708 x 420 pixels. Factors
    // that are not positive count as 1, and the upper clamp bounds the memory used.
    const qreal scale = std::clamp((context.deviceScale > 0 ? context.deviceScale : 1) *
                                       (context.devicePixelRatio > 0 ? context.devicePixelRatio : 1),
                                   0.25, 8.0);
    if (key != inkRasterKey_ || body != inkRasterSize_ || scale != inkRasterScale_) {
        inkRasterKey_ = key;
        inkRasterSize_ = body;
        inkRasterScale_ = scale;
        inkRaster_ = QImage();
        if (!finished.isEmpty()) {
            // At least one pixel per side is kept, because a QImage with an empty size is null and
            // cannot be painted on.
            inkRaster_ = QImage((body * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            inkRaster_.fill(Qt::transparent);
            QPainter raster(&inkRaster_);
            raster.setRenderHint(QPainter::Antialiasing, true);
            raster.scale(scale, scale);
            paintCommentInk(raster, finished, body);
        }
    }
    if (!inkRaster_.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), body), inkRaster_);
    // The stroke is drawn only if this comment's drawing still holds it, so one removed during the
    // contact disappears at once.
    if (liveStroke_ && comment.drawing.contains(liveStroke_))
        paintCommentInk(painter, {liveStroke_}, body);
    painter.restore();
    painter.restore();
}

QPointF InlineCommentCard::hostOf(const series::PointerEvent& event) const {
    // Drag distances are measured in host coordinates because the card itself may move under the
    // pointer, which would distort differences between local positions.
    return deviceTransform().map(event.position);
}

QPointF InlineCommentCard::fraction(QPointF local) const {
    const QRectF body = bodyRect();
    // A pointer that leaves the body during a stroke is pinned to its edge. On the default card
    // the local point (130, 98) gives (118 / 236, 70 / 140) = (0.5, 0.5). The body must have a
    // width and height above zero.
    return {std::clamp((local.x() - body.left()) / body.width(), 0.0, 1.0),
            std::clamp((local.y() - body.top()) / body.height(), 0.0, 1.0)};
}

int InlineCommentCard::thumbAt(QPointF local) const {
    if (!inputs_.comment)
        return -1;
    for (int i = 0; i < inputs_.comment->images.size(); ++i) {
        // The second test excludes the part of a thumbnail that is clipped away at the body's
        // right edge.
        if (thumbRect(i).contains(local) && bodyRect().contains(local))
            return i;
    }
    return -1;
}

void InlineCommentCard::onPointer(series::PointerEvent& event) {
    if (!inputs_.comment)
        return;
    if (event.isDown() && inputs_.claimPointer)
        inputs_.claimPointer(event.pointer);
    // A contact that began on the surface stays with it even outside the body. A new one starts
    // there only while no card contact is under way, so a drag and a stroke do not begin side by
    // side from the body.
    if ((activePointer_ && event.pointer == *activePointer_) ||
        (event.isDown() && !cardPointer_ && inkSurface() && bodyRect().contains(event.position))) {
        surfacePointer(event);
        return;
    }
    if (event.isDown()) {
        if (cardPointer_)
            return;
        cardPointer_ = event.pointer;
        downHost_ = lastHost_ = hostOf(event);
        downTime_ = event.timestamp;
        dragging_ = false;
        onHandle_ = event.position.y() < kHandleHeight;
        downThumb_ = thumbAt(event.position);
        if (inputs_.editing && inputs_.textEditor && textRect().contains(event.position))
            inputs_.textEditor->pointerDown(downHost_, 1, event.modifiers);
        return;
    }
    if (!cardPointer_ || event.pointer != *cardPointer_)
        return;
    const QPointF host = hostOf(event);
    // The handle drags the card in each mode except read-only. From elsewhere a drag is possible
    // only when typing, drawing and erasing are all off, since those need the same movement.
    const bool movable = !inputs_.readOnly && (onHandle_ || !(inputs_.editing || inputs_.drawEnabled ||
                                                               inputs_.eraseEnabled));
    if (event.isMove()) {
        if (!dragging_ && movable && QLineF(downHost_, host).length() > kTapSlop) {
            dragging_ = true;
            if (inputs_.onMoveStart)
                inputs_.onMoveStart();
            // The first reported delta starts at the point of contact, so the slop is not lost: a
            // first move of 7 pixels reports 7, not 1, and the card stays under the pointer.
            lastHost_ = downHost_;
        }
        if (dragging_) {
            const QPointF delta = host - lastHost_;
            lastHost_ = host;
            if (inputs_.onMove)
                inputs_.onMove(delta);
        } else if (inputs_.editing && inputs_.textEditor) {
            inputs_.textEditor->pointerMove(host);
        }
        return;
    }
    // Up or cancel.
    cardPointer_.reset();
    if (dragging_) {
        dragging_ = false;
        if (inputs_.onMoveEnd)
            inputs_.onMoveEnd();
        return;
    }
    if (event.isCancel())
        return;
    if (inputs_.editing && inputs_.textEditor)
        inputs_.textEditor->pointerUp(host);
    // Only the end point is compared with the start. This matters for contacts that were not
    // allowed to drag the card, such as text selection, which may travel far and must not count as
    // taps.
    const bool still = QLineF(downHost_, host).length() <= kTapSlop;
    if (!still)
        return;
    // Press and release must fall on the same thumbnail. The hold is measured at release, so
    // nothing happens while the finger rests. On a read-only card a long press does nothing, while
    // a short tap still opens the image.
    if (downThumb_ >= 0 && downThumb_ == thumbAt(event.position)) {
        if (event.timestamp - downTime_ >= kLongPressUs) {
            if (!inputs_.readOnly && inputs_.onRemoveImage)
                inputs_.onRemoveImage(downThumb_);
        } else if (inputs_.onOpenImage) {
            inputs_.onOpenImage(downThumb_);
        }
        return;
    }
    if (!inputs_.readOnly && inputs_.onEdit)
        inputs_.onEdit();
}

void InlineCommentCard::surfacePointer(series::PointerEvent& event) {
    ObjectComment& comment = *inputs_.comment;
    const QSizeF body = bodyRect().size();
    if (event.isDown()) {
        // A second pointer on the body is ignored while one is drawing or erasing.
        if (activePointer_)
            return;
        const bool touch = event.kind == series::PointerKind::Touch;
        // The refused touch sets no active pointer, so onPointer drops its later moves and its
        // release.
        if (inputs_.stylusOnly && touch)
            return;
        // Only a finger in drawing mode can turn into a typing tap; a pen or mouse leaves its dot.
        tapOrigin_ = touch && inputs_.drawEnabled ? std::optional<QPointF>(hostOf(event)) : std::nullopt;
        // The checkpoint comes before the drawing is touched, so the owner still sees the state
        // before this contact.
        if (inputs_.onCheckpoint)
            inputs_.onCheckpoint();
        activePointer_ = event.pointer;
        if (inputs_.eraseEnabled) {
            eraseAt(event.position - bodyRect().topLeft());
            return;
        }
        InkOptions options;
        options.penStyle = penKindName(inputs_.penKind);
        options.marker = inputs_.markerPen;
        options.linePattern = lineStyleName(inputs_.linePattern);
        options.pressures = {inputs_.pressureOf ? inputs_.pressureOf(event) : 1.0};
        options.nibs = {inputs_.nibOf ? inputs_.nibOf(event) : QPointF()};
        // The pen width is stored as a fraction too: 3 on a body 236 wide becomes about 0.0127,
        // and painting multiplies it by the width again.
        liveStroke_ = std::make_shared<Ink>(QList<QPointF>{fraction(event.position)}, inputs_.penColor,
                                            inputs_.penWidth / body.width(), options);
        // The comment and liveStroke_ share one object, so points added on later moves reach the
        // drawing without another insertion.
        comment.drawing.append(liveStroke_);
        markNeedsPaint();
        return;
    }
    if (event.isMove()) {
        // Once the finger has passed the slop the origin is gone for good; returning to the start
        // does not make it a tap again.
        if (tapOrigin_ && QLineF(*tapOrigin_, hostOf(event)).length() > kTapSlop)
            tapOrigin_.reset();
        if (inputs_.eraseEnabled) {
            eraseAt(event.position - bodyRect().topLeft());
        } else if (liveStroke_) {
            // Pressure, nib and point are added together, which keeps the three lists the same
            // length with one entry per sample.
            liveStroke_->pressures.add(inputs_.pressureOf ? inputs_.pressureOf(event) : 1.0);
            liveStroke_->nibs.add(inputs_.nibOf ? inputs_.nibOf(event) : QPointF());
            liveStroke_->points.add(fraction(event.position));
            markNeedsPaint();
        }
        return;
    }
    if (event.isUp()) {
        // The tap is noted first because finishStroke clears the origin. The dot is removed before
        // that call, so onDrawingChanged reports a drawing without it, and typing opens last.
        const bool wasTap = tapOrigin_.has_value();
        tapOrigin_.reset();
        if (wasTap && liveStroke_)
            comment.drawing.removeOne(liveStroke_);
        finishStroke();
        if (wasTap && inputs_.onEdit)
            inputs_.onEdit();
        return;
    }
    // A cancel keeps the points drawn so far and skips the tap rule.
    finishStroke();
}

void InlineCommentCard::finishStroke() {
    // With no contact under way this does nothing, so repeated calls do not report a change twice.
    if (!activePointer_)
        return;
    // All contact state is cleared before onDrawingChanged runs, so a callback that leads back
    // here stops at the guard above. Clearing liveStroke_ also lets the next paint take the stroke
    // into the raster.
    liveStroke_.reset();
    lastErasePoint_.reset();
    activePointer_.reset();
    tapOrigin_.reset();
    markNeedsPaint();
    if (inputs_.onDrawingChanged)
        inputs_.onDrawingChanged();
}

void InlineCommentCard::eraseAt(QPointF point) {
    ObjectComment& comment = *inputs_.comment;
    const QSizeF body = bodyRect().size();
    // Erasing covers the segment from the previous point, so a fast move leaves no gaps between
    // events. The first point of a contact gives a segment of zero length.
    const QPointF from = lastErasePoint_.value_or(point);
    lastErasePoint_ = point;
    // Going from the top stroke down keeps the remaining indices valid when a stroke is removed or
    // replaced by several pieces, and the new pieces are not visited again in this pass.
    for (qsizetype i = comment.drawing.size() - 1; i >= 0; --i) {
        const InkPtr shown = commentInkToBody(*comment.drawing[i], body);
        if (inputs_.strokeEraser) {
            if (lassoTouchesInk({from, point}, shown))
                comment.drawing.removeAt(i);
            continue;
        }
        // This cheaper test spares distant strokes the cut and their replacement by new objects. A
        // stroke 3 wide and a pen width of 10 give a reach of 0.6 * 3 + 10 = 11.8 body units.
        const double reach = 0.6 * shown->width() + inputs_.penWidth;
        bool reached = false;
        for (const QPointF& sample : shown->points) {
            if (distanceToSegment(sample, from, point) <= reach) {
                reached = true;
                break;
            }
        }
        if (!reached)
            continue;
        QList<InkPtr> pieces;
        for (const InkPtr& piece : cutInk(*shown, from, point, inputs_.penWidth))
            pieces << commentInkToFractions(*piece, body);
        // The pieces take the stroke's old place in their own order, so strokes above and below
        // keep their stacking. If the cut leaves no pieces, the stroke is simply gone.
        comment.drawing.removeAt(i);
        for (qsizetype k = 0; k < pieces.size(); ++k)
            comment.drawing.insert(i + k, pieces[k]);
    }
    markNeedsPaint();
}

}  // namespace notes
