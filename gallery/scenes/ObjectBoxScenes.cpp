// Scenes of the page objects' boxes in the editor: a text box being typed into (caret,
// selection, the input method's composing text), the box of the active object for a text
// box, a sticky note, a shape, a photo and a locked object, and a turned box.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/EditorSceneHost.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "editor/NoteImageNode.h"
#include "editor/NoteObjectNode.h"
#include "editor/PageCanvas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

using namespace notes;

QByteArray photoBytes() {
    QImage image(320, 220, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(0xFF7FB3D5));
    sky.setColorAt(1, QColor(0xFFE8F1F8));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0xFF5D8A4E));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(-60, 140, 260, 160));
    painter.drawEllipse(QRectF(140, 120, 260, 180));
    painter.setBrush(QColor(0xFFFFD54F));
    painter.drawEllipse(QRectF(240, 30, 44, 44));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A page with a text box, a sticky note, a shape, a photo and a locked text box.
NotebookPtr objectsNotebook(double textAngle) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    page->texts << std::make_shared<NoteText>(QStringLiteral("日本語の入力"), 0xFF243C37, 120, 170,
                                              NoteTextOptions{.z = 1, .width = 340, .height = 80, .angle = textAngle});
    page->texts << std::make_shared<NoteText>(QStringLiteral("付箋のメモ"), 0xFF243C37, 500, 140,
                                              NoteTextOptions{.z = 2, .width = 240, .height = 220, .fontSize = 24,
                                                              .sticky = true});
    page->texts << std::make_shared<NoteText>(QString(), 0xFF3E5D83, 110, 480,
                                              NoteTextOptions{.z = 3, .shape = QStringLiteral("ellipse"),
                                                              .strokeWidth = 4, .width = 260, .height = 170});
    page->texts << std::make_shared<NoteText>(QString(), 0xFF000000, 460, 480,
                                              NoteTextOptions{.z = 4, .width = 280, .height = 192, .photo = photoBytes()});
    page->texts << std::make_shared<NoteText>(QStringLiteral("ロックされた文字"), 0xFF8A2D3B, 120, 800,
                                              NoteTextOptions{.z = 5, .locked = true, .width = 340, .height = 80});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

// Lets the event loop run until the page's photos are decoded (at most five seconds).
void waitForPhotos(PageCanvas* canvas) {
    auto decoded = [canvas] {
        for (series::CanvasNode* node : canvas->pageLayerNodes())
            if (auto* object = dynamic_cast<NoteObjectNode*>(node); object && object->photo())
                if (!object->photo()->model() || object->photo()->picture().isNull())
                    return false;
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    while (!decoded() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    canvas->update();
}

// The editor over the objects notebook; photos are decoded before the picture is taken.
QWidget* objectScene(gallery::SceneContext& scene, double textAngle, std::function<void(EditorScreenState&)> step) {
    gallery::EditorSceneOptions options;
    options.afterStep = [](EditorScreenState& shown) { waitForPhotos(shown.canvas()); };
    return gallery::editorScene(scene, objectsNotebook(textAngle), std::move(step), options);
}

NoteTextPtr objectAt(EditorScreenState& editor, int index) { return editor.page()->texts.value(index); }

void activate(EditorScreenState& editor, int index, bool typing) {
    const NoteTextPtr object = objectAt(editor, index);
    editor.setState([&] {
        editor.textEdit().setEditedText(object);
        editor.textEdit().setTextEditing(typing);
        editor.tools().setTool(Tool::hand);
    });
}

}  // namespace

// A text box being typed into: the input method composing after the third character
// (underlined, its own caret inside).
GALLERY_SCENE("editor-text-editing") {
    return objectScene(scene, 0, [](EditorScreenState& editor) {
        activate(editor, 0, true);
        series::CanvasTextEditor* field = editor.canvas()->objectTextEditor();
        if (!field)
            return;
        field->setSelection(3, 3);
        QInputMethodEvent composing(QStringLiteral("にほんご"),
                                    {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
        QCoreApplication::sendEvent(editor.canvas(), &composing);
    });
}

// A selection in the text being typed into.
GALLERY_SCENE("editor-text-selection") {
    return objectScene(scene, 0, [](EditorScreenState& editor) {
        activate(editor, 0, true);
        if (series::CanvasTextEditor* field = editor.canvas()->objectTextEditor())
            field->setSelection(0, 3);
    });
}

// The active text box with its frame, handles and toolbar among a sticky note, a shape,
// a photo and a locked text box.
GALLERY_SCENE("editor-object-box") {
    return objectScene(scene, 0, [](EditorScreenState& editor) { activate(editor, 1, false); });
}

// The box of a text box turned by 30 degrees: the toolbar stays upright above it.
GALLERY_SCENE("editor-object-box-rotated") {
    return objectScene(scene, 30 * M_PI / 180, [](EditorScreenState& editor) { activate(editor, 0, false); });
}

// The locked object's box: unlock, and delete disabled.
GALLERY_SCENE("editor-object-box-locked") {
    return objectScene(scene, 0, [](EditorScreenState& editor) { activate(editor, 4, false); });
}
