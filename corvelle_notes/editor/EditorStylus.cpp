// The stylus channel family of the editor state: the handler of the native side's calls
// (the stylus's shortcut gesture and images dropped on the window). The shortcut itself
// belongs to the tools (EditorTools.cpp).

#include "editor/EditorScreenState.h"

#include "editor/EditorPhotos.h"
#include "engine/Async.h"
#include "engine/Messenger.h"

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

}  // namespace notes
