// Scenes of the comments beside the page: cards on both sides (two stacked on the right)
// joined by their connectors, with typed text, handwriting and a picture that does not
// decode; the selected card with its edit actions and resize handles; and the placing
// hint while the point of a new comment is chosen.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/EditorSceneHost.h"
#include "gallery/scenes/SceneKit.h"

#include "editor/EditorComments.h"
#include "editor/EditorScreenState.h"
#include "model/Notebook.h"
#include "model/NoteText.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using namespace notes;

QString pictureBase64() {
    QImage image(160, 128, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0xFF9CC7E8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF3E8E5A));
    painter.drawEllipse(QPointF(60, 110), 80, 40);
    painter.setBrush(QColor(0xFFF6C445));
    painter.drawEllipse(QPointF(120, 32), 16, 16);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

InkPtr cardStroke(double y, double amplitude, quint32 color) {
    QList<QPointF> points;
    for (int i = 0; i <= 30; ++i)
        points << QPointF(0.08 + 0.6 * i / 30, y + amplitude * std::sin(i * 0.5));
    return std::make_shared<Ink>(points, color, 3.0 / 236, InkOptions{.penStyle = QStringLiteral("pen")});
}

NotebookPtr commentNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    QList<QPointF> wave;
    for (int i = 0; i <= 40; ++i)
        wave << QPointF(180 + 8.5 * i, 300 + 10 * std::sin(i * 0.45));
    page->ink << std::make_shared<Ink>(wave, 0xFF243C37, 3,
                                       InkOptions{.z = 1, .penStyle = QStringLiteral("pen"), .commentId = "w"});
    page->texts << std::make_shared<NoteText>(QStringLiteral("光合成の仕組み"), 0xFF243C37, 420, 520,
                                              NoteTextOptions{.id = QStringLiteral("t1"), .z = 2, .width = 280,
                                                              .height = 70, .fontSize = 28});
    page->comments << std::make_shared<ObjectComment>(
        QPointF(640, 180), QStringList{}, QStringLiteral("ここは試験に出る"),
        ObjectCommentOptions{.id = QStringLiteral("c1"), .drawing = {cardStroke(0.75, 0.06, 0xFFD8453B)}});
    page->comments << std::make_shared<ObjectComment>(QPointF(700, 230), QStringList{}, QStringLiteral("同じ所にもう一つ"),
                                                      ObjectCommentOptions{.id = QStringLiteral("c5"), .height = 150,
                                                                           .color = 0xFF7A4FB0});
    page->comments << std::make_shared<ObjectComment>(
        std::nullopt, QStringList{QStringLiteral("text:t1")}, QStringLiteral("葉緑体で光を受け取る"),
        ObjectCommentOptions{.id = QStringLiteral("c2"), .height = 220,
                             .images = {pictureBase64(), QStringLiteral("not-a-picture")}, .color = 0xFF2E7D4F});
    page->comments << std::make_shared<ObjectComment>(
        std::nullopt, QStringList{QStringLiteral("ink:w")}, QStringLiteral("質問：なぜ緑色？"),
        ObjectCommentOptions{.id = QStringLiteral("c3"), .color = 0xFFB5651D});
    page->comments << std::make_shared<ObjectComment>(QPointF(120, 760), QStringList{}, QString(),
                                                      ObjectCommentOptions{.id = QStringLiteral("c4"),
                                                                           .drawing = {cardStroke(0.4, 0.1, 0xFF243C37),
                                                                                       cardStroke(0.6, 0.05, 0xFF3E5D83)}});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

ObjectCommentPtr commentOf(EditorScreenState& editor, const char* id) {
    return editor.comments().find(QString::fromLatin1(id));
}

}  // namespace

// Cards on both sides, two stacked on the right, with text, handwriting, a picture and a
// broken one, each joined to its point, stroke or text box.
GALLERY_SCENE("editor-comments") {
    return gallery::editorScene(scene, commentNotebook(), [](EditorScreenState& editor) { editor.setState(); });
}

// The selected card: a 2-px border, the edit actions above it and four resize handles.
GALLERY_SCENE("editor-comment-selected") {
    return gallery::editorScene(scene, commentNotebook(), [](EditorScreenState& editor) {
        if (const ObjectCommentPtr comment = commentOf(editor, "c1"))
            editor.comments().selectComment(*comment);
    });
}

// Placing a new comment: the hint at the top with its close button.
GALLERY_SCENE("editor-comment-placing") {
    return gallery::editorScene(scene, commentNotebook(), [](EditorScreenState& editor) {
        editor.comments().addObjectComment();
    });
}
