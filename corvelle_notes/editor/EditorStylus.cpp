// The stylus channel family of the editor state: the handler of the native side's calls
// (the stylus's shortcut gesture and images dropped on the window), the shortcut itself,
// and the eraser's return to a saved pen after a pen-up.

#include "editor/EditorScreenState.h"

#include "editor/EditorPhotos.h"
#include "editor/SavedPen.h"
#include "engine/Async.h"
#include "engine/Messenger.h"
#include "shell/NotesAppearance.h"

#include <QCborMap>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace notes {

namespace {

const QString kImageDrop = QStringLiteral("imageDrop");
const QString kToggleEraser = QStringLiteral("toggleEraser");

std::optional<double> numberArgument(const QCborMap& arguments, const QString& key) {
    const QCborValue value = arguments.value(key);
    if (value.isInteger())
        return double(value.toInteger());
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

// Takes a drop to the first open editor with a page under its point; its drops run one
// after another on the editor's chain. The answer follows the drop's handling.
void handleImageDrop(const QCborValue& arguments, const engine::MethodResultCallback& reply) {
    const QCborMap map = arguments.toMap();
    const std::optional<double> x = numberArgument(map, QStringLiteral("x"));
    const std::optional<double> y = numberArgument(map, QStringLiteral("y"));
    if (!x || !y) {
        reply(engine::MethodResult::error(QStringLiteral("bad-arguments"),
                                          QStringLiteral("\"x\" and \"y\" must be numbers")));
        return;
    }
    const QPointF point(*x, *y);
    EditorScreenState* target = nullptr;
    for (EditorScreenState* editor : EditorScreenState::dropEditors()) {
        if (!editor->mounted())
            continue;
        if (editor->dropPageAt(point)) {
            target = editor;
            break;
        }
    }
    if (!target) {
        reply(engine::MethodResult::success());
        return;
    }

    engine::whenDone(target->photos().queueImageDrop(map), [reply](QFuture<void>) {
        reply(engine::MethodResult::success());
    });
}

// The channel's handler: it keeps no editor and finds the open editors when a call
// arrives.
struct PencilHandler {
    engine::MethodHandler native;

    void operator()(const engine::MethodCall& call, engine::MethodResultCallback reply) const {
        if (call.method == kImageDrop) {
            handleImageDrop(call.arguments, reply);
            return;
        }
        if (call.method == kToggleEraser) {
            EditorScreenState* editor = EditorScreenState::lastActiveEditor();
            if (editor && editor->mounted())
                editor->pencilShortcut();
            reply(engine::MethodResult::success());
            return;
        }
        if (native) {
            native(call, std::move(reply));
            return;
        }
        // Any other method is answered with no result.
        reply(engine::MethodResult::success());
    }
};

}  // namespace

void EditorScreenState::installPencilHandler() {
    engine::Messenger* messenger = engine::Messenger::current();
    if (!messenger)
        return;
    const QString channel = QString::fromLatin1(kPencilChannel);
    // Whatever answered on the channel before the first editor (the native side) keeps
    // answering the calls that are not the editor's, such as "attach".
    const engine::MethodHandler current = messenger->methodHandler(channel);
    PencilHandler handler;
    if (const auto* installed = current.target<PencilHandler>())
        handler.native = installed->native;
    else
        handler.native = current;
    messenger->setMethodHandler(channel, std::move(handler));
}

void EditorScreenState::pencilShortcut() {
    if (!editing)
        return;
    const bool fromPen = isPenTool();
    if (zoomPanePointer)
        return;
    // A stroke in progress is committed first, as if the pen were lifted.
    if (contactPointer && lastContactEvent) {
        series::PointerEvent lift = *lastContactEvent;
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
