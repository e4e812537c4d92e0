// The tool family of the editor state: which tool writes, choosing a tool, copying the
// tools of the selected pane, the stylus shortcut between pen and eraser, and the eraser's
// return to a saved pen after a pen-up.

#include "editor/EditorTools.h"
#include "editor/EditorComments.h"

#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"
#include "editor/PenDockCards.h"
#include "editor/SavedPen.h"
#include "design/ToolBubble.h"
#include "engine/Async.h"
#include "shell/NotesAppearance.h"

#include <QTimer>

namespace notes {

// --- the tools component ---------------------------------------------------------------------

void EditorTools::setLaserOn(bool on) {
    laserOn_ = on;
    if (!on)
        if (LaserTrail* node = trail())
            node->clear();
}

// Out-of-range input is pulled to the nearest limit, so a sensitivity of 1.4 is kept as 1.0 and
// -0.2 as 0.0.
void EditorTools::setLaser(quint32 color, double width, double sensitivity) {
    look_.color = color;
    look_.width = std::clamp(width, kMinLaserWidth, kMaxLaserWidth);
    look_.sensitivity = std::clamp(sensitivity, 0.0, 1.0);
}

LaserTrail* EditorTools::trail() const { return trailSource_ ? trailSource_() : nullptr; }

// Takes over the pen's look but not its tool, so callers choose the tool first. A saved pen
// without a kind leaves the current kind in place.
void EditorTools::usePen(const SavedPen& pen) {
    penKind_ = pen.penKind().value_or(penKind_);
    penSensitivity_ = pen.sensitivity;
    penColor_ = pen.color;
    penWidth_ = pen.width;
    linePattern_ = pen.lineStyle();
}

void EditorTools::useLastPen(const LastPen& pen) {
    penKind_ = pen.kind;
    penColor_ = pen.color;
    penWidth_ = pen.width;
    linePattern_ = pen.linePattern;
    penSensitivity_ = pen.sensitivity;
}

// Does nothing while isPenTool() is false, so the last pen survives a run of other tools. Call it
// before the tool or the pen's settings change, since it copies the current ones.
void EditorTools::rememberPen() {
    if (isPenTool())
        lastPen_ = LastPen{.color = penColor_,
                           .linePattern = linePattern_,
                           .sensitivity = penSensitivity_,
                           .kind = penKind_,
                           .tool = tool_,
                           .width = penWidth_};
}

// --- what a tool does ----------------------------------------------------------------------

bool EditorTools::writesFreehand(Tool tool) { return tool == Tool::pen || tool == Tool::marker || tool == Tool::cover; }

bool EditorTools::writesInk(Tool tool) { return writesFreehand(tool) || tool == Tool::line; }

bool EditorTools::drawsStraightLines(Tool tool) { return tool == Tool::line; }

bool EditorTools::highlights(Tool tool) { return tool == Tool::marker; }

bool EditorTools::covers(Tool tool) { return tool == Tool::cover; }

bool EditorTools::writesBroad(Tool tool) { return tool == Tool::marker || tool == Tool::cover; }

bool EditorTools::erases(Tool tool) { return tool == Tool::eraser; }

bool EditorTools::selects(Tool tool) { return tool == Tool::select; }

bool EditorTools::pans(Tool tool) { return tool == Tool::hand; }

bool EditorTools::selectsOrPans(Tool tool) { return tool == Tool::hand || tool == Tool::select; }

bool EditorTools::editsObjects(Tool tool) { return tool == Tool::hand || tool == Tool::text || tool == Tool::sticky; }

bool EditorTools::placesStickyNotes(Tool tool) { return tool == Tool::sticky; }

bool EditorTools::showsPenDock(Tool tool) { return writesInk(tool) || tool == Tool::eraser; }

bool EditorTools::isChosen(Tool tool) const { return tool_ == tool; }

// The index is multiplied by the cell width to place the toolbar's marker. There is no default
// case, so a compiler can warn when a new tool is added without a cell decision.
std::optional<int> EditorTools::toolbarCell(Tool tool) {
    switch (tool) {
    case Tool::pen:
    case Tool::marker:
    case Tool::cover:
    case Tool::eraser:
        return 0;
    case Tool::text:
        return 1;
    case Tool::select:
        return 2;
    case Tool::hand:
        return 3;
    // These have no cell of their own, and toolbarIndicatorOffset() then answers -46 instead of a
    // cell position.
    case Tool::line:
    case Tool::sticky:
    case Tool::fill:
        break;
    }
    return std::nullopt;
}

// --- the laser pointer ---------------------------------------------------------------------

QWidget* EditorScreenState::laserButtonKey() const {
    return chromeState_.penDockView() ? chromeState_.penDockView()->slotOf(QStringLiteral("@laser")) : nullptr;
}

QFuture<void> EditorScreenState::laserDockTap() {
    if (tools_.laserOn())
        return laserSettings();
    // Must run before setTool(): coming from the marker, the marker is what gets remembered, not
    // the pen set below.
    tools_.rememberPen();
    viewport().stopZoom();
    setState([&] {
        finishInlineComment();
        leaveCommentPlacement();
        tools_.setLaserOn(true);
        tools_.setTool(Tool::pen);
        router_.resetTouchTracking();
    });
    return QtFuture::makeReadyFuture();
}

QFuture<void> EditorScreenState::laserSettings() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    if (!mounted())
        return (done->finish(), result);
    QPointer<EditorScreenState> self(this);
    ToolBubbleOptions options;
    options.anchorKey = laserButtonKey();
    options.compact = true;
    options.maxHeight = 610;
    options.maxWidth = 340;
    options.passThroughOutside = true;
    QFuture<QVariant> shown = showToolBubble(
        this,
        [self](QWidget* parent) -> QWidget* {
            LaserSettingsCard::Inputs inputs;
            inputs.color = self->tools_.laserColor();
            inputs.width = self->tools_.laserWidth();
            inputs.sensitivity = self->tools_.laserSensitivity();
            inputs.onChange = [self](quint32 color, double width, double sensitivity) {
                // The card may report a change after the editor has gone or been unmounted; such a
                // change is dropped.
                if (self && self->mounted())
                    self->setState([&] { self->tools_.setLaser(color, width, sensitivity); });
            };
            auto* card = new LaserSettingsCard(inputs, parent);
            QPointer<LaserSettingsCard> cardRef(card);
            // The eyedropper closes the popover, picks, takes the colour and opens the
            // settings again whether or not a colour came back.
            auto pick = [self, cardRef]() -> QFuture<std::optional<quint32>> {
                if (cardRef)
                    popToolBubble(cardRef);
                if (!self)
                    return QtFuture::makeReadyFuture(std::optional<quint32>());
                QFuture<std::optional<quint32>> picked = self->samplePageColor();
                engine::whenDone(picked, self, [self](QFuture<std::optional<quint32>> done) {
                    if (!self->mounted())
                        return;
                    // result() may only be called when a result exists, so a cancelled or empty
                    // pick is read as no colour.
                    const std::optional<quint32> color =
                        done.isValid() && done.resultCount() > 0 ? done.result() : std::optional<quint32>();
                    if (color)
                        self->setState([&] {
                            // The picked colour is made opaque by setting its top byte: 0x80336699
                            // becomes 0xFF336699. Width and sensitivity are passed back unchanged.
                            self->tools_.setLaser(*color | 0xFF000000u, self->tools_.laserWidth(),
                                                  self->tools_.laserSensitivity());
                        });
                    self->laserSettings();
                });
                return picked;
            };
            card->setEyedropper(pick);
            return card;
        },
        options);
    // Settings reopened by the eyedropper are a separate call with its own future; this one ends
    // with the first popover.
    engine::whenDone(shown, self, [done](QFuture<QVariant>) { done->finish(); });
    return result;
}

bool EditorScreenState::isPenTool() const { return tools_.isPenTool(); }

bool EditorScreenState::isHandTool() const { return tools_.pans(); }

bool EditorScreenState::isSelectTool() const { return tools_.selects(); }

// A choice can be refused without any signal, by reading mode, the lasso menu, or a pointer still
// at work. Callers that go on to set pen values therefore check the current tool afterwards.
void EditorScreenState::chooseTool(Tool chosen) {
    if (!tools_.editing())
        return;
    // Select chosen again (or over a selection) opens the lasso filter instead.
    if (EditorTools::selects(chosen) && (tools_.selects() || selection_.selectionRect())) {
        lassoTargetMenu();
        return;
    }
    if (writingZoom().zoomPanePointer() || aidContactActive())
        return;
    // From here the aid trace is dropped and this editor becomes the last active one even if the
    // contact check below refuses the tool. The stylus's toggleEraser call goes to the last active
    // editor.
    aids_.dropAidTrace();
    setLastActiveEditor(this);
    if (router_.contactPointer() || crossPage().crossPagePointer())
        return;
    finishInlineComment();
    leaveCommentPlacement();
    tools_.rememberPen();
    // Read before finishText() ends the editing; only a choice that closed a text box is followed
    // by a save.
    const bool wasEditingText = textEdit_.editedText() != nullptr;
    setState([&] {
        finishText();
        tools_.setTool(chosen);
        tools_.setLaserOn(false);
        selection_.clear();
    });
    if (wasEditingText)
        persist();
}

void EditorScreenState::useToolsFrom(const EditorScreenState& other) {
    const EditorTools& theirs = other.tools_;
    if (tools_.tool() == theirs.tool() && tools_.penKind() == theirs.penKind() &&
        tools_.penWidth() == theirs.penWidth() && tools_.penColor() == theirs.penColor() &&
        tools_.linePattern() == other.tools_.linePattern() && tools_.eraserMode() == theirs.eraserMode() &&
        tools_.editing() == theirs.editing())
        return;
    setState([&] {
        tools_.setTool(theirs.tool());
        tools_.setPenKind(theirs.penKind());
        tools_.setPenWidth(theirs.penWidth());
        tools_.setPenColor(theirs.penColor());
        tools_.setLinePattern(other.tools_.linePattern());
        tools_.setEraserMode(theirs.eraserMode());
        tools_.setEditing(theirs.editing());
        // Returns from the lambda only. The editing flag is already copied, so an editor that
        // stays editable keeps its selection and open panes.
        if (tools_.editing())
            return;
        // Reading mode: nothing stays open for editing; the edited comment stays as it is.
        comments_->clear();
        leaveCommentPlacement();
        deselectAid();
        closeZoomPane();
        closePageActions();
        closeAudioReview();
        finishText();
        selection_.clear();
        chromeState_.setRailOpen(false);
    });
}

void EditorScreenState::pencilShortcut() {
    if (!tools_.editing())
        return;
    // Read before the stroke is lifted, because a pen-up with the eraser may already switch back
    // to a saved pen; the shortcut's direction must follow the tool held when it was made.
    const bool fromPen = isPenTool();
    if (writingZoom().zoomPanePointer())
        return;
    // A stroke in progress is committed first, as if the pen were lifted.
    if (router_.contactPointer() && router_.lastContactEvent()) {
        // A copy of the last event, at the same position but with no movement. The lift has to
        // come before chooseTool(), which refuses while the page has a contact.
        series::PointerEvent lift = *router_.lastContactEvent();
        lift.phase = series::PointerPhase::Up;
        lift.delta = QPointF();
        router_.pageUp(lift);
    }

    NotesAppearance& appearance = NotesAppearance::instance();
    if (fromPen) {
        chooseTool(Tool::eraser);
        // A refused choice (an aid or a contact holds the tool) leaves the pen as it was.
        if (!tools_.erases())
            return;
        setState([&] {
            tools_.setEraserMode(erasingMode(appearance.pencilShortcutEraser));
            // The eraser's width goes into the pen width field. chooseTool() has remembered the
            // pen by then: with a pen of 2 and an eraser of 20, the last pen keeps 2 and a later
            // useLastPen() restores it.
            tools_.setPenWidth(appearance.eraserWidth);
        });
        return;
    }

    // The pen set for the shortcut comes first; with none set, or an id that no saved pen has, the
    // last remembered pen is used.
    const std::optional<SavedPen> shortcutPen =
        appearance.pencilShortcutPen ? findSavedPen(appearance.pens, *appearance.pencilShortcutPen) : std::nullopt;
    if (shortcutPen) {
        chooseTool(shortcutPen->tool());
        if (!tools_.isChosen(shortcutPen->tool()))
            return;
        setState([&] {
            tools_.usePen(*shortcutPen);
        });
        appearance.selectedPen = shortcutPen->id;
        return;
    }

    // Copied first, since chooseTool() calls rememberPen() and could replace the stored pen.
    const std::optional<LastPen> remembered = tools_.lastPen();
    const Tool chosen = remembered ? remembered->tool : Tool::pen;
    chooseTool(chosen);
    if (!remembered || !tools_.isChosen(chosen))
        return;
    setState([&] {
        tools_.useLastPen(*remembered);
    });
}

void EditorScreenState::returnFromEraser() {
    NotesAppearance& appearance = NotesAppearance::instance();
    if (!tools_.erases() || !appearance.eraserReturn)
        return;
    // The selected pen stands in only when no return pen is set. If a return pen is set but no
    // longer saved, the eraser stays; the selected pen is not tried.
    const std::optional<QString> id = appearance.eraserReturnPen ? appearance.eraserReturnPen : appearance.selectedPen;
    if (!id)
        return;
    const std::optional<SavedPen> pen = findSavedPen(appearance.pens, *id);
    if (!pen)
        return;
    appearance.selectedPen = pen->id;
    chooseTool(pen->tool());
    // After a refusal the eraser remains, and giving it the saved pen's width and colour would
    // alter the eraser instead.
    if (!tools_.isChosen(pen->tool()))
        return;
    setState([&] {
        tools_.usePen(*pen);
    });
}

}  // namespace notes
