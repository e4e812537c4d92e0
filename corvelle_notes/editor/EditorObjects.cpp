// The page-object family of the editor state, as far as the shared operations need it:
// ending text editing and comments, and the lasso filter menu.

#include "editor/EditorScreenState.h"
#include "editor/EditorComments.h"

#include "design/ToolBubble.h"
#include "editor/LassoTargetMenu.h"
#include "editor/PageCanvas.h"
#include "editor/EditableNoteBox.h"
#include "editor/EditorViewport.h"

#include <QGuiApplication>
#include <QInputMethod>

#include "engine/Async.h"

#include <QTimer>

#include <algorithm>

namespace notes {

namespace {
// A plain text box (not a formula, photo, shape, sticky note or chart) without text.
bool emptyTextBox(const NoteText& object) {
    return !object.isFormula() && !object.isPhoto() && !object.isShape() && !object.isStickyNote() &&
           !object.isChart() && object.text.trimmed().isEmpty();
}
}  // namespace

QFuture<void> EditorScreenState::lassoTargetMenu() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    if (!mounted())
        return (done->finish(), result);
    QPointer<EditorScreenState> self(this);
    ToolBubbleOptions options;
    options.anchorKey = chromeState_.chromeKeys().value(QStringLiteral("select-tool"));
    options.compact = true;
    options.maxWidth = LassoTargetMenu::kMaxWidth;
    options.maxHeight = LassoTargetMenu::kMaxHeight;
    options.passThroughOutside = true;
    QFuture<QVariant> shown = showToolBubble(
        this,
        [self](QWidget* parent) -> QWidget* {
            // The header's close button closes the popover.
            auto holder = std::make_shared<QPointer<QWidget>>();
            auto* menu = new LassoTargetMenu(self->selection_, [holder] {
                if (*holder)
                    popToolBubble(*holder);
            }, parent);
            *holder = menu;
            return menu;
        },
        options);
    // Nowhere to show it (no navigator): nothing opened, nothing to rebuild for.
    if (shown.isFinished())
        return (done->finish(), result);
    engine::whenDone(shown, self, [self, done](QFuture<QVariant>) {
        if (self->mounted())
            self->setState();
        done->finish();
    });
    return result;
}

void EditorScreenState::finishText() {
    // What the input method still composes belongs to the text: the focus stays on the
    // canvas, so nothing else would commit it.
    if (canvas_)
        canvas_->commitText();
    textEdit_.setTextEditing(false);
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QList<NoteTextPtr>& texts = page()->texts;
    texts.removeIf([](const NoteTextPtr& object) { return emptyTextBox(*object); });
    textEdit_.setEditedText(nullptr);
}

void EditorScreenState::finishInlineComment(bool discardEmpty) {
    comments_->finishInlineComment(discardEmpty);
}

void EditorScreenState::leaveCommentPlacement() { comments_->leavePlacement(); }

void EditorScreenState::editText(QPointF point) {
    const NotePagePtr current = page();
    // Nothing on a hidden or locked layer.
    if (!current->canWrite())
        return;
    checkpoint();
    setState([&] {
        finishText();
        const bool sticky = tools_.placesStickyNotes();
        const QSizeF size = sticky ? QSizeF(kStickySize) : QSizeF(kTextBoxSize);
        const double x = std::clamp(point.x(), 0.0, std::max(0.0, current->width - size.width()));
        const double y = std::clamp(point.y(), 0.0, std::max(0.0, current->height - size.height()));
        NoteTextOptions options;
        options.z = current->nextZ();
        options.layerId = current->activeLayerId;
        options.width = size.width();
        options.height = size.height();
        options.sticky = sticky;
        auto object = std::make_shared<NoteText>(QString(), tools_.penColor(), x, y, options);
        current->texts.append(object);
        textEdit_.beginNewText(object);
        // The tap that made the box does not end its editing.
        if (canvas_)
            canvas_->setSkipNextTap(true);
        router_.doubleTap().forget();
        tools_.setTool(Tool::hand);
    });
}

// The shift that brings a rectangle on screen into the band left free between the
// header and the on-screen keyboard (window coordinates; zero when nothing moves).
static QPointF revealShift(QRectF target, double windowWidth, double bandTop, double bandBottom) {
    double dx = 0;
    if (target.width() > windowWidth - 32 || target.left() < 16)
        dx = 16 - target.left();
    else if (target.right() > windowWidth - 16)
        dx = windowWidth - 16 - target.right();
    double dy = 0;
    if (target.height() > bandBottom - bandTop)
        dy = bandTop - target.top();
    else if (target.bottom() > bandBottom)
        dy = bandBottom - target.bottom();
    else if (target.top() < bandTop)
        dy = bandTop - target.top();
    return {dx, dy};
}

void EditorScreenState::revealPhoneInput() {
    // At most one reveal waits, for the frame after the metrics changed.
    auto* pending = findChild<QTimer*>(QStringLiteral("phone-reveal"), Qt::FindDirectChildrenOnly);
    if (!mounted() || (pending && pending->isActive()))
        return;
    if (!pending) {
        pending = new QTimer(this);
        pending->setObjectName(QStringLiteral("phone-reveal"));
        pending->setSingleShot(true);
        pending->setInterval(0);
        connect(pending, &QTimer::timeout, this, [this] {
            QWidget* top = window();
            // Only the phone layout moves the page for the keyboard.
            if (!mounted() || !top || std::min(top->width(), top->height()) >= 600 || !canvas_)
                return;
            EditableNoteBox* box = canvas_->activeBox();
            if (!box || !canvas_->objectTextEditor())
                return;
            const QRectF onCanvas = (box->objectTransform() * box->deviceTransform())
                                        .mapRect(QRectF(0, 0, box->object()->width, box->object()->height));
            if (!QRectF(canvas_->rect()).intersects(onCanvas))
                return;
            const QRectF target = onCanvas.translated(QPointF(canvas_->mapTo(top, QPoint(0, 0))));
            const QInputMethod* method = QGuiApplication::inputMethod();
            const double keyboard = method && method->isVisible() ? method->keyboardRectangle().height() : 0;
            const double bandTop = 118;
            const double bandBottom = top->height() - keyboard - 24;
            if (bandBottom <= bandTop)
                return;
            const QPointF shift = revealShift(target, top->width(), bandTop, bandBottom);
            if (shift.isNull() || !viewport().viewTransform())
                return;
            viewport_.stopZoom();
            viewport().viewTransform()->setValue(viewport().viewTransform()->value() * QTransform::fromTranslate(shift.x(), shift.y()));
        });
    }
    pending->start();
}

}  // namespace notes
