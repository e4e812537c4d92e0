/*
 * Keeps the canvas nodes for a page's comments in step with the comment editor. A build takes the
 * placements in page units, scales them into the page box, and creates, updates or drops nodes by
 * comment id; it then places the resize handles and action bar of the selected comment. The
 * handlers of a comment hold its id, look the comment up when they run and pass the change to the
 * editor, and the nodes follow at the next build. Between builds a pan or zoom goes through
 * followView, which works from the placements of the last build.
 */
#include "editor/CommentViews.h"

#include "editor/CommentConnectors.h"
#include "editor/EditorComments.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasNode.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/SelectionButton.h"
#include "design/SelectionToolbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace notes {

namespace {

// A node that paints through a function and hands its pointers to a handler.
class PaintedNode : public series::CanvasNode {
public:
    explicit PaintedNode(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {
        setPointerPolicy(series::PointerPolicy::Opaque);
    }
    void setPaint(std::function<void(QPainter&)> paint) {
        paint_ = std::move(paint);
        markNeedsPaint();
    }
    // The function sets its own pen and brush, so the painter's state is saved and restored around
    // it. A node made with a null function draws nothing until setPaint gives it one.
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        if (!paint_)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        paint_(painter);
        painter.restore();
    }

private:
    std::function<void(QPainter&)> paint_;
};

}  // namespace

// The bottom-right handle has the short key. For id "c7" and direction (-1, 1) the result is
// "comment-resize-c7--1.0-1.0": a separator, then the signed real.
QString CommentViews::resizeKey(const QString& id, QPointF direction) {
    if (direction == QPointF(1, 1))
        return QStringLiteral("comment-resize-") + id;
    auto real = [](double value) { return value < 0 ? QStringLiteral("-1.0") : QStringLiteral("1.0"); };
    return QStringLiteral("comment-resize-") + id + QLatin1Char('-') + real(direction.x()) + QLatin1Char('-') +
           real(direction.y());
}

// Makes the fixed layers once, bottom first: placing layer, connectors, cards. The cards have a
// layer of their own so that a card made in a later build still lies under the anchors and
// handles, which are added to the container directly.
CommentViews::CommentViews(series::CanvasHost* host, series::CanvasNode* container,
                           std::function<void(qint64)> claimPointer)
    : host_(host), container_(container), claimPointer_(std::move(claimPointer)) {
    container_->setPointerPolicy(series::PointerPolicy::Deferred);
    auto placing = std::make_unique<series::CanvasNode>();
    placing->setPointerPolicy(series::PointerPolicy::Opaque);
    placing->setPointerHandler([this](series::PointerEvent& event) {
        if (!event.isDown() || !input_.comments)
            return;
        if (claimPointer_)
            claimPointer_(event.pointer);
        // The position is in page box coordinates, so dividing by the scale gives page units:
        // (200, 100) at scale 2 becomes (100, 50).
        input_.comments->pickCommentObject(event.position / scale_);
    });
    placing_ = container_->addChild(std::move(placing));
    connectors_ = container_->addChild(std::make_unique<CommentConnectors>());
    auto cards = std::make_unique<series::CanvasNode>();
    cards->setPointerPolicy(series::PointerPolicy::Deferred);
    cardsLayer_ = container_->addChild(std::move(cards));
    viewWatch_ = QObject::connect(host_, &series::CanvasHost::viewTransformChanged, host_, [this] { followView(); });
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, host_,
                                   [this](QWidget*, QWidget* now) { focusChanged(now); });
    // The cache is a member, so this connection ends with it and no handle is stored for it. The
    // signal is not traced to one comment here, so each card repaints.
    QObject::connect(&images_, &CommentImageCache::changed, host_, [this] {
        for (InlineCommentCard* card : std::as_const(cards_))
            card->markNeedsPaint();
    });
}

// The host and the application can outlive this object, and the slots on their signals use it, so
// both must be disconnected here. actions_ is a QPointer and reads null if the bar was already
// destroyed.
CommentViews::~CommentViews() {
    QObject::disconnect(viewWatch_);
    QObject::disconnect(focusWatch_);
    if (actions_)
        actions_->deleteLater();
}

// Qt passes a null widget when the application loses focus. That case, a move to the canvas itself
// and a hidden host leave the typing open; focus on another widget ends it unless the widget is in
// the edited card's tap region.
void CommentViews::focusChanged(QWidget* now) {
    EditorComments* comments = input_.comments;
    if (!comments || !comments->editingCommentId() || !now || now == host_ || !host_->isVisible())
        return;
    // The card's own controls are part of its text field's tap region.
    if (series::TapRegionScope::inGroup(now, tapRegion(*comments->editingCommentId())))
        return;
    // Typing ends; the focus stays where it went.
    comments->completeObjectComment(false);
}

// Searches anchors, then cards, then handles by composing each view's key and comparing. Handle
// keys are composed with handlesFor_, so only the handles of the comment that now has them can be
// found.
series::CanvasNode* CommentViews::node(const QString& key) const {
    for (auto it = anchors_.begin(); it != anchors_.end(); ++it) {
        if (key == QStringLiteral("comment-anchor-") + it.key())
            return it.value();
    }
    for (auto it = cards_.begin(); it != cards_.end(); ++it) {
        if (key == QStringLiteral("object-comment-") + it.key() || key == QStringLiteral("inline-comment-") + it.key())
            return it.value();
    }
    for (qsizetype i = 0; i < handles_.size(); ++i) {
        if (key == resizeKey(handlesFor_, handleDirections_[i]))
            return handles_[i];
    }
    return nullptr;
}

// Maps the vector's tip and the origin back through the container's transform and subtracts, which
// cancels the translation and leaves a pure vector. With a zoom of 2 and a page scale of 1.5, a
// screen move of (30, 0) is (10, 0) in page units. A transform that cannot be inverted gives a
// zero vector, so nothing moves.
QPointF CommentViews::commentDelta(QPointF screen) const {
    const QTransform toHost = container_->deviceTransform();
    bool invertible = false;
    const QTransform fromHost = toHost.inverted(&invertible);
    if (!invertible || scale_ <= 0)
        return {};
    return (fromHost.map(screen) - fromHost.map(QPointF(0, 0))) / scale_;
}

// The scale is normalised just as build does it; otherwise a page scale of 0, stored as 1, would
// never match. The cheap comparisons come first and the placement is computed again only if they
// all agree.
bool CommentViews::upToDate(const CommentViewsInput& input, const NotePagePtr& page, double pageScale) const {
    if (builds_ == 0 || input.comments != input_.comments || page != page_ || (pageScale > 0 ? pageScale : 1) != scale_)
        return false;
    EditorComments* comments = input.comments;
    if (!comments)
        return true;
    if (comments->selectedCommentId() != builtSelected_ || comments->editingCommentId() != builtEditing_ ||
        comments->placingComment() != builtPlacing_)
        return false;
    return (page ? placePageComments(*page) : QList<PlacedComment>()) == placed_;
}

// Stores the input before touching any node, because the handlers and helpers read input_, page_,
// scale_ and placed_ rather than captured copies. A kept node therefore works with the newest
// build's values without being given new handlers.
void CommentViews::build(const CommentViewsInput& input, const NotePagePtr& page, double pageScale) {
    ++builds_;
    input_ = input;
    page_ = page;
    scale_ = pageScale > 0 ? pageScale : 1;
    EditorComments* comments = input_.comments;
    placed_ = comments && page ? placePageComments(*page) : QList<PlacedComment>();
    builtSelected_ = comments ? comments->selectedCommentId() : std::nullopt;
    builtEditing_ = comments ? comments->editingCommentId() : std::nullopt;
    builtPlacing_ = comments && comments->placingComment();
    const double s = scale_;
    const QSizeF pageSize = page ? QSizeF(page->width * s, page->height * s) : QSizeF();

    const bool placing = comments && comments->placingComment() && !input_.readingMode;
    placing_->setBounds(placing ? QRectF(QPointF(0, 0), pageSize) : QRectF());
    placing_->setVisible(placing);

    // Only this copy is scaled. placed_ stays in page units, since upToDate compares it with fresh
    // placements and the handles and action bar scale it themselves.
    QList<PlacedComment> scaled = placed_;
    for (PlacedComment& each : scaled) {
        each.target = QRectF(each.target.topLeft() * s, each.target.size() * s);
        each.card = QRectF(each.card.topLeft() * s, each.card.size() * s);
    }
    connectors_->setComments(scaled, pageSize);

    // Anchors and cards, by comment id; the ones of comments no longer placed go.
    QSet<QString> shown;
    // placed_ is empty without a comment editor or a page, so both can be dereferenced inside this
    // loop.
    for (qsizetype i = 0; i < placed_.size(); ++i) {
        const PlacedComment& each = placed_[i];
        const ObjectComment& comment = *each.comment;
        const QString id = comment.id();
        shown.insert(id);
        ObjectCommentPtr shared;
        // A placement holds a plain pointer, while the card and its text editor take the shared
        // one, so the owner is found in the page's list by address.
        for (const ObjectCommentPtr& candidate : page->comments) {
            if (candidate.get() == &comment)
                shared = candidate;
        }

        series::CanvasNode* anchor = anchors_.value(id);
        if (!anchor) {
            auto node = std::make_unique<PaintedNode>(nullptr);
            // The hit box is centred on the node's own origin, from -13 to 13 both ways, so the
            // transform only has to put that origin on the target's centre.
            node->setBounds(QRectF(-kAnchorHit / 2, -kAnchorHit / 2, kAnchorHit, kAnchorHit));
            node->setPointerHandler([this, id](series::PointerEvent& event) {
                EditorComments* comments = input_.comments;
                const ObjectCommentPtr comment = comments ? comments->find(id) : nullptr;
                if (!comment || input_.readingMode)
                    return;
                if (event.isDown()) {
                    if (claimPointer_)
                        claimPointer_(event.pointer);
                    // The placements shown at the press go to the editor before the first move, so
                    // they are known to it while the anchor is dragged.
                    comments->pinCards(placed_);
                } else if (event.isMove()) {
                    // The event is relative to the dot, so the anchor's current transform takes it
                    // into the page box first. With the dot at (200, 100), an event at (6, -4)
                    // lies at (206, 96), which at scale 2 is (103, 48) in page units. This is an
                    // absolute point, not a delta.
                    const QPointF inBox = anchors_.value(id)->transform().map(event.position);
                    comments->moveAnchor(*comment, inBox / scale_);
                } else if (event.isEnd()) {
                    comments->persistComment();
                }
            });
            anchor = container_->addChild(std::move(node));
            anchors_.insert(id, anchor);
        }
        // The dot is painted again only when its colour changed.
        const quint32 color = comment.color;
        // The contains test is needed because value() returns 0 for a missing id: a new dot whose
        // colour is 0 would look unchanged and never get its paint function.
        if (!anchorColors_.contains(id) || anchorColors_.value(id) != color) {
            anchorColors_.insert(id, color);
            static_cast<PaintedNode*>(anchor)->setPaint([color](QPainter& painter) {
                painter.setPen(QPen(Qt::white, 2));
                painter.setBrush(QColor::fromRgba(color));
                painter.drawEllipse(QPointF(0, 0), kAnchorDiameter / 2, kAnchorDiameter / 2);
            });
        }
        const QPointF centre = each.target.center() * s;
        anchor->setTransform(QTransform::fromTranslate(centre.x(), centre.y()));

        InlineCommentCard* card = cards_.value(id);
        if (!card) {
            card = cardsLayer_->addChild(std::make_unique<InlineCommentCard>());
            cards_.insert(id, card);
        }
        // The card keeps its own layout size and is scaled onto its placed box, scale first and
        // then translation. A card laid out at 240 by 120 in a box of 120 by 60 at (500, 40) is
        // scaled by 0.5, so its far corner lands on (620, 100).
        const QSizeF laidOut = commentCardSize(comment);
        const QRectF onBox = scaled[i].card;
        card->setTransform(QTransform::fromScale(onBox.width() / laidOut.width(), onBox.height() / laidOut.height()) *
                           QTransform::fromTranslate(onBox.left(), onBox.top()));
        InlineCommentCardInputs inputs;
        inputs.comment = shared;
        inputs.selected = comments->selectedCommentId() == id;
        inputs.editing = comments->editingCommentId() == id;
        inputs.readOnly = input_.readingMode;
        // Drawing and erasing are both off while the card's text is edited, so a pointer on it is
        // not taken for a stroke.
        inputs.drawEnabled = !input_.readingMode && !inputs.editing && input_.drawEnabled;
        inputs.eraseEnabled = !input_.readingMode && !inputs.editing && input_.eraseEnabled;
        inputs.markerPen = input_.markerPen;
        inputs.strokeEraser = input_.strokeEraser;
        inputs.stylusOnly = input_.stylusOnly;
        inputs.penColor = input_.penColor;
        inputs.penWidth = input_.penWidth;
        if (input_.penKind)
            inputs.penKind = *input_.penKind;
        if (input_.linePattern)
            inputs.linePattern = *input_.linePattern;
        const series::ColorScheme& scheme = series::SeriesTheme::of(host_).colorScheme;
        inputs.surface = scheme.surface;
        inputs.onSurface = scheme.onSurface;
        inputs.pressureOf = input_.pressureOf;
        inputs.nibOf = input_.nibOf;
        inputs.claimPointer = claimPointer_;
        inputs.images = &images_;
        // The card's callbacks use input_.comments without a null test: a build without a comment
        // editor places nothing and so removes the cards. The comment itself may be gone by the
        // time of a call, so those that need it look it up and do nothing if it is not found.
        inputs.onEdit = [this, id] {
            if (const ObjectCommentPtr comment = input_.comments->find(id))
                input_.comments->editObjectComment(*comment);
        };
        inputs.onCheckpoint = [this] { input_.comments->checkpointForCard(); };
        inputs.onDrawingChanged = [this] { input_.comments->persistComment(); };
        inputs.onMoveStart = [this, id] {
            if (const ObjectCommentPtr comment = input_.comments->find(id))
                input_.comments->selectComment(*comment);
        };
        inputs.onMoveEnd = [this] { input_.comments->persistComment(); };
        inputs.onMove = [this, id](QPointF screen) {
            if (const ObjectCommentPtr comment = input_.comments->find(id))
                input_.comments->moveCard(*comment, commentDelta(screen));
        };
        inputs.onRemoveImage = [this, id](int index) {
            if (const ObjectCommentPtr comment = input_.comments->find(id))
                input_.comments->removeImage(*comment, index);
        };
        inputs.onOpenImage = [this, id](int index) {
            if (const ObjectCommentPtr comment = input_.comments->find(id); comment && input_.openImage)
                input_.openImage(comment, index);
        };
        // The sync must come first, since it may replace the editor that the card is about to
        // point to.
        if (inputs.editing) {
            syncTextEditor(shared);
            inputs.textEditor = textEditor_.get();
        }
        card->setInputs(std::move(inputs));
    }
    // Runs after the loop, once the shown cards have their new inputs, because it destroys the
    // editor that earlier inputs pointed to. It also covers an edited comment that is no longer
    // placed.
    if (!comments || !comments->editingCommentId() || !shown.contains(*comments->editingCommentId()))
        syncTextEditor(nullptr);
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        container_->takeChild(it.value());
        // The colour must go with the node. If the comment came back in the same colour, a
        // leftover entry would make its new dot skip setPaint and stay blank.
        anchorColors_.remove(it.key());
        it = anchors_.erase(it);
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        cardsLayer_->takeChild(it.value());
        it = cards_.erase(it);
    }
    // Anchors above the cards (they lie on the page, the cards beside it).
    placeHandles();
    // This ends in followView, which places the handles once more when there are any; placeHandles
    // can be repeated without harm to a running drag because it keeps the nodes.
    placeActions();
}

// Keeps one text editor for the edited comment, drops it on null and makes a new one when the id
// changes. Builds during typing come back with the same id and must keep the object.
void CommentViews::syncTextEditor(const ObjectCommentPtr& edited) {
    if (!edited) {
        textEditor_.reset();
        editedId_.clear();
        return;
    }
    if (textEditor_ && editedId_ == edited->id()) {
        // Typed text is already in both places when the build it caused arrives here, so it is not
        // written back into the editor.
        if (textEditor_->text() != edited->text)
            textEditor_->setText(edited->text);
        textEditor_->invalidateLayout();
        return;
    }
    editedId_ = edited->id();
    auto editor = std::make_unique<series::CanvasTextEditor>();
    editor->setText(edited->text);
    // Typing starts with the caret behind the existing text and nothing selected.
    editor->setSelection(edited->text.size(), edited->text.size());
    const QString id = editedId_;
    // The card does the layout, so the editor measures the same lines that the card shows. It is
    // looked up by id at each call; without a card, or with empty text, only the line height is
    // returned.
    editor->setLayoutFunction([this, id](const QString& text, qsizetype position, const QString& preedit) {
        series::CanvasTextEditor::Layout result;
        result.lineHeight = InlineCommentCard::kFontSize * 1.3;
        if (InlineCommentCard* card = cards_.value(id)) {
            std::shared_ptr<QTextLayout> laidOut = card->layOutText(text, position, preedit);
            if (!laidOut->text().isEmpty())
                result.layout = laidOut;
        }
        return result;
    });
    // Maps from text layout coordinates to the host: first the offset of the text inside the card,
    // then the card's transform.
    editor->setToHost([this, id] {
        InlineCommentCard* card = cards_.value(id);
        if (!card)
            return QTransform();
        const QPointF origin = card->textOrigin();
        return QTransform::fromTranslate(origin.x(), origin.y()) * card->deviceTransform();
    });
    QObject::connect(editor.get(), &series::CanvasTextEditor::textEdited, host_, [this, id](const QString& text) {
        EditorComments* comments = input_.comments;
        const ObjectCommentPtr comment = comments ? comments->find(id) : nullptr;
        if (!comment)
            return;
        // Text over the limit is cut and the cut text is put back into the editor, so that editor
        // and comment agree. With a limit of 5, "abcdefg" would become "abcde" in both. The limit
        // counts UTF-16 units.
        const QString kept = text.left(EditorComments::kMaxText);
        if (kept != text && textEditor_)
            textEditor_->setText(kept);
        comments->setText(*comment, kept);
    });
    auto repaint = [this, id] {
        if (InlineCommentCard* card = cards_.value(id))
            card->markNeedsPaint();
    };
    QObject::connect(editor.get(), &series::CanvasTextEditor::repaintNeeded, host_, repaint);
    QObject::connect(editor.get(), &series::CanvasTextEditor::preeditChanged, host_, repaint);
    // Set last, when the editor is fully wired. An editor for another comment is destroyed here,
    // and its connections end with it.
    textEditor_ = std::move(editor);
}

// handles_ and handleDirections_ run in parallel, so an index in one is valid in the other. Null
// when no handles are shown.
series::CanvasNode* CommentViews::resizeHandle(QPointF direction) const {
    for (qsizetype i = 0; i < handles_.size(); ++i) {
        if (handleDirections_[i] == direction)
            return handles_[i];
    }
    return nullptr;
}

void CommentViews::placeHandles() {
    EditorComments* comments = input_.comments;
    const std::optional<QString> selected = comments ? comments->selectedCommentId() : std::nullopt;
    const PlacedComment* target = nullptr;
    for (const PlacedComment& each : placed_) {
        if (selected && each.comment->id() == *selected)
            target = &each;
    }
    // The handlers captured the comment's id, so handles cannot be passed on to another selection:
    // they are dropped here and made again below.
    if (!target || input_.readingMode || !selected || handlesFor_ != *selected) {
        for (series::CanvasNode* handle : handles_)
            container_->takeChild(handle);
        handles_.clear();
        handleDirections_.clear();
        handlesFor_.clear();
    }
    if (!target || input_.readingMode)
        return;
    // Dividing by the zoom cancels it on screen: at zoom 2 the hit box is 22 wide in the page box
    // and still covers 44.
    const double z = host_->zoom() > 0 ? host_->zoom() : 1;
    const QRectF card(target->card.topLeft() * scale_, target->card.size() * scale_);
    if (handles_.isEmpty()) {
        handlesFor_ = *selected;
        const QString id = *selected;
        for (const QPointF direction : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
            auto node = std::make_unique<PaintedNode>(nullptr);
            node->setPointerHandler([this, id, direction](series::PointerEvent& event) {
                EditorComments* comments = input_.comments;
                const ObjectCommentPtr comment = comments ? comments->find(id) : nullptr;
                if (!comment)
                    return;
                if (event.isDown()) {
                    if (claimPointer_)
                        claimPointer_(event.pointer);
                    // Ends any typing, then sets the checkpoint before the first resize step, so
                    // one drag has one checkpoint.
                    comments->finishInlineComment(false);
                    comments->checkpointForCard();
                } else if (event.isMove()) {
                    // The side is read from the current placement on each move because builds
                    // during the drag may replace placed_. It stays right if the comment is not
                    // placed.
                    CommentSide side = CommentSide::right;
                    for (const PlacedComment& each : placed_) {
                        if (each.comment == comment.get())
                            side = each.side;
                    }
                    comments->resize(*comment, direction, commentDelta(event.delta), side);
                } else if (event.isEnd()) {
                    comments->persistComment();
                }
            });
            handles_ << container_->addChild(std::move(node));
            handleDirections_ << direction;
        }
    }
    const QRgb primary = series::SeriesTheme::of(host_).colorScheme.primary;
    for (qsizetype i = 0; i < handles_.size(); ++i) {
        // The signs choose the corner: (1, -1) is the right edge and the top edge.
        const QPointF direction = handleDirections_[i];
        const QPointF corner(direction.x() < 0 ? card.left() : card.right(),
                             direction.y() < 0 ? card.top() : card.bottom());
        auto* node = static_cast<PaintedNode*>(handles_[i]);
        node->setBounds(QRectF(-kHandleHit / 2 / z, -kHandleHit / 2 / z, kHandleHit / z, kHandleHit / z));
        node->setTransform(QTransform::fromTranslate(corner.x(), corner.y()));
        // The paint function holds the zoom by value, so it has to be replaced each time the zoom
        // changes.
        node->setPaint([z, primary](QPainter& painter) {
            painter.setPen(QPen(QColor::fromRgba(primary), 1.5 / z));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(0, 0), kHandleDiameter / 2 / z, kHandleDiameter / 2 / z);
        });
    }
}

// The bar is a widget made for one comment, whose id its buttons capture. It is kept while that
// comment stays selected and replaced when the selection moves.
void CommentViews::placeActions() {
    EditorComments* comments = input_.comments;
    const std::optional<QString> selected = comments ? comments->selectedCommentId() : std::nullopt;
    const PlacedComment* target = nullptr;
    for (const PlacedComment& each : placed_) {
        if (selected && each.comment->id() == *selected)
            target = &each;
    }
    if (!target || input_.readingMode) {
        if (actions_) {
            // Hidden at once, since deleteLater waits for the event loop. That wait also keeps a
            // button alive if its own click led here.
            actions_->hide();
            actions_->deleteLater();
        }
        actions_ = nullptr;
        actionsFor_.clear();
        return;
    }
    if (!actions_ || actionsFor_ != *selected) {
        if (actions_) {
            actions_->hide();
            actions_->deleteLater();
        }
        const QString id = *selected;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Wraps an action so that the comment is looked up at the click; if it or the editor is
        // gone, the click does nothing.
        auto act = [this, id](auto action) {
            return [this, id, action] {
                EditorComments* comments = input_.comments;
                if (const ObjectCommentPtr comment = comments ? comments->find(id) : nullptr)
                    action(comments, comment);
            };
        };
        layout->addWidget(new SelectionButton(QStringLiteral("コメントの色"), nullptr,
                                              act([this](EditorComments*, const ObjectCommentPtr& comment) {
                                                  if (input_.palette)
                                                      input_.palette(comment);
                                              })));
        layout->addWidget(new SelectionButton(
            QStringLiteral("コメントを削除"), nullptr,
            act([](EditorComments* comments, const ObjectCommentPtr& comment) { comments->deleteObjectComment(*comment); })));
        layout->addWidget(new SelectionButton(
            QStringLiteral("コメントの選択を解除"), new series::SeriesGlyph(QStringLiteral("check_rounded")),
            act([](EditorComments* comments, const ObjectCommentPtr&) { comments->completeObjectComment(); })));
        auto* bar = new SelectionToolbar(row, std::nullopt, host_);
        bar->setObjectName(QStringLiteral("comment-edit-actions-") + id);
        // Must be the same group that focusChanged tests, or a click on the bar would end the
        // typing.
        series::SeriesScope<series::TapRegionScope>::provide(bar, {tapRegion(id)});
        bar->adjustSize();
        actions_ = bar;
        actionsFor_ = id;
        bar->show();
    }
    actions_->raise();
    followView();
}

// Needs no new placement: the handles take the new zoom, and the bar is moved over the card's box
// as the container's current transform maps it.
void CommentViews::followView() {
    if (!input_.comments)
        return;
    if (!handles_.isEmpty())
        placeHandles();
    if (!actions_)
        return;
    const PlacedComment* target = nullptr;
    for (const PlacedComment& each : placed_) {
        if (each.comment->id() == actionsFor_)
            target = &each;
    }
    if (!target)
        return;
    const QTransform toHost = container_->deviceTransform();
    const QRectF card = toHost.mapRect(QRectF(target->card.topLeft() * scale_, target->card.size() * scale_));
    const QRectF visible = input_.visibleRect ? input_.visibleRect() : QRectF(host_->rect());
    const QSize size = actions_->sizeHint();
    // The inner max keeps the upper bound from falling below the lower one in a narrow area, which
    // std::clamp does not allow. In an area from 0 to 800, a card centred at 780 asks for 705 and
    // gets 650.
    const double left = std::clamp(card.center().x() - kActionsWidth / 2, visible.left(),
                                   std::max(visible.left(), visible.right() - kActionsWidth));
    const double top = std::clamp(card.top() - 52, visible.top(),
                                  std::max(visible.top(), visible.bottom() - SelectionToolbar::kRowHeight));
    // The bar is centred in its 150 wide slot: a bar 130 wide in a slot at 650 starts at 660.
    actions_->setGeometry(QRect(QPoint(int(std::lround(left + (kActionsWidth - size.width()) / 2)), int(std::lround(top))),
                                size));
}

}  // namespace notes
