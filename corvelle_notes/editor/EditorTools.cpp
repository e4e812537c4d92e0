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

void EditorTools::setLaser(quint32 color, double width, double sensitivity) {
    look_.color = color;
    look_.width = std::clamp(width, kMinLaserWidth, kMaxLaserWidth);
    look_.sensitivity = std::clamp(sensitivity, 0.0, 1.0);
}

LaserTrail* EditorTools::trail() const { return trailSource_ ? trailSource_() : nullptr; }

// --- the laser pointer ---------------------------------------------------------------------

QWidget* EditorScreenState::laserButtonKey() const {
    return chromeState_.penDockView() ? chromeState_.penDockView()->slotOf(QStringLiteral("@laser")) : nullptr;
}

QFuture<void> EditorScreenState::laserDockTap() {
    if (tools_.laserOn())
        return laserSettings();
    if (isPenTool())
        lastPen = LastPen{.color = penColor,
                          .linePattern = linePattern,
                          .sensitivity = penSensitivity,
                          .kind = penKind,
                          .tool = tool,
                          .width = penWidth};
    viewport().stopZoom();
    setState([&] {
        finishInlineComment();
        leaveCommentPlacement();
        tools_.setLaserOn(true);
        tool = Tool::pen;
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
                    const std::optional<quint32> color =
                        done.isValid() && done.resultCount() > 0 ? done.result() : std::optional<quint32>();
                    if (color)
                        self->setState([&] {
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
    engine::whenDone(shown, self, [done](QFuture<QVariant>) { done->finish(); });
    return result;
}

bool EditorScreenState::isPenTool() const {
    if (tools_.laserOn())
        return false;
    return tool == Tool::pen || tool == Tool::marker || tool == Tool::cover;
}

bool EditorScreenState::isHandTool() const { return tool == Tool::hand; }

bool EditorScreenState::isSelectTool() const { return tool == Tool::select; }

void EditorScreenState::selectUnderHand(QPointF point) {
    const std::optional<QRectF>& rect = selection_.selectionRect();
    if (tool == Tool::hand && selection_.hasItems() && rect && rect->contains(point))
        tool = Tool::select;
}

void EditorScreenState::chooseTool(Tool chosen) {
    if (!editing)
        return;
    // Select chosen again (or over a selection) opens the lasso filter instead.
    if (chosen == Tool::select && (tool == Tool::select || selection_.selectionRect())) {
        lassoTargetMenu();
        return;
    }
    if (writingZoom().zoomPanePointer() || aidContactActive() || !aids_->aidTouches().isEmpty())
        return;
    aids_->dropAidTrace();
    setLastActiveEditor(this);
    if (router_.contactPointer() || crossPage().crossPagePointer())
        return;
    finishInlineComment();
    leaveCommentPlacement();
    if (isPenTool())
        lastPen = LastPen{.color = penColor,
                          .linePattern = linePattern,
                          .sensitivity = penSensitivity,
                          .kind = penKind,
                          .tool = tool,
                          .width = penWidth};
    const bool wasEditingText = editedText != nullptr;
    setState([&] {
        finishText();
        tool = chosen;
        tools_.setLaserOn(false);
        selection_.clear();
    });
    if (wasEditingText)
        persist();
}

void EditorScreenState::useToolsFrom(const EditorScreenState& other) {
    if (tool == other.tool && penKind == other.penKind && penWidth == other.penWidth &&
        penColor == other.penColor && linePattern == other.linePattern && eraserMode == other.eraserMode &&
        stylusOnly() == other.stylusOnly() && editing == other.editing)
        return;
    setState([&] {
        tool = other.tool;
        penKind = other.penKind;
        penWidth = other.penWidth;
        penColor = other.penColor;
        linePattern = other.linePattern;
        eraserMode = other.eraserMode;
        // Both read the one preference: written only when it differs, so that a palm
        // rejection of "stylus" is not turned into the separate stylus-only switch.
        if (stylusOnly() != other.stylusOnly())
            setStylusOnly(other.stylusOnly());
        editing = other.editing;
        if (editing)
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
    if (!editing)
        return;
    const bool fromPen = isPenTool();
    if (writingZoom().zoomPanePointer())
        return;
    // A stroke in progress is committed first, as if the pen were lifted.
    if (router_.contactPointer() && router_.lastContactEvent()) {
        series::PointerEvent lift = *router_.lastContactEvent();
        lift.phase = series::PointerPhase::Up;
        lift.delta = QPointF();
        up(lift);
    }

    NotesAppearance& appearance = NotesAppearance::instance();
    if (fromPen) {
        chooseTool(Tool::eraser);
        // A refused choice (an aid or a contact holds the tool) leaves the pen as it was.
        if (tool != Tool::eraser)
            return;
        setState([&] {
            eraserMode = erasingMode(appearance.pencilShortcutEraser);
            penWidth = appearance.eraserWidth;
        });
        return;
    }

    const std::optional<SavedPen> shortcutPen =
        appearance.pencilShortcutPen ? findSavedPen(appearance.pens, *appearance.pencilShortcutPen) : std::nullopt;
    if (shortcutPen) {
        chooseTool(shortcutPen->tool());
        if (tool != shortcutPen->tool())
            return;
        setState([&] {
            penKind = penKindFromName(shortcutPen->kind).value_or(penKind);
            penColor = shortcutPen->color;
            penWidth = shortcutPen->width;
            linePattern = shortcutPen->pattern;
            penSensitivity = shortcutPen->sensitivity;
        });
        appearance.selectedPen = shortcutPen->id;
        return;
    }

    const std::optional<LastPen> remembered = lastPen;
    const Tool chosen = remembered ? remembered->tool : Tool::pen;
    chooseTool(chosen);
    if (!remembered || tool != chosen)
        return;
    setState([&] {
        penKind = remembered->kind;
        penColor = remembered->color;
        penWidth = remembered->width;
        linePattern = remembered->linePattern;
        penSensitivity = remembered->sensitivity;
    });
}

void EditorScreenState::returnFromEraser() {
    NotesAppearance& appearance = NotesAppearance::instance();
    if (tool != Tool::eraser || !appearance.eraserReturn)
        return;
    const std::optional<QString> id = appearance.eraserReturnPen ? appearance.eraserReturnPen : appearance.selectedPen;
    if (!id)
        return;
    const std::optional<SavedPen> pen = findSavedPen(appearance.pens, *id);
    if (!pen)
        return;
    appearance.selectedPen = pen->id;
    chooseTool(pen->tool());
    if (tool != pen->tool())
        return;
    setState([&] {
        penKind = penKindFromName(pen->kind).value_or(penKind);
        penColor = pen->color;
        penWidth = pen->width;
        linePattern = pen->pattern;
        penSensitivity = pen->sensitivity;
    });
}

}  // namespace notes
