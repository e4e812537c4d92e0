#pragma once

#include "editor/InkPainterNode.h"

#include "model/NotePage.h"
#include "model/NoteText.h"

#include <array>
#include <memory>
#include <optional>

namespace notes {

class NoteImageNode;
class PageZoomSource;
struct InkVisibleRegion;

// How a photo object finds its picture: the canvas's zoom, the logical pixels per page unit
// at zoom 1 and the visible part of the page (page units; none: all of it).
struct NoteObjectPhotos {
    PageZoomSource* zoom = nullptr;
    double pageScale = 1;
    std::shared_ptr<const InkVisibleRegion> visible;
};

// A page object on the canvas, drawn (display only) by the ink engine's page painter in
// its place of the page's paint order, in page units; kept as a repaint boundary over
// the object's turned box. Editing the object in place is the editable box's work.
// A photo object's picture is decoded by a photo node of its own and handed to the painter.
class NoteObjectNode : public InkPainterNode {
public:
    NoteObjectNode(const NotePage& page, NoteTextPtr object, NoteObjectPhotos photos = {});
    ~NoteObjectNode() override;

    const NoteTextPtr& object() const { return object_; }
    // Whether the object's box, text, font, colour, line width or chart changed since the node was
    // made (a transform or a restyle of the selection changes objects in place): the
    // canvas then makes the node again.
    bool stale() const;
    // A photo object: decodes while it overlaps the visible part of the page, else lets
    // its decode go. Nothing for other objects.
    void followVisibleRegion();
    // The photo's decode (none for other objects).
    const NoteImageNode* photo() const { return photo_.get(); }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    static std::shared_ptr<NotePage> pageOf(const NotePage& page, const NoteTextPtr& object);
    // Paints the object again with the picture decoded now.
    void takePicture();
    std::shared_ptr<NotePage> only_;
    QRectF box_;
    std::unique_ptr<NoteImageNode> photo_;
    std::shared_ptr<const InkVisibleRegion> visible_;
    qint64 pictureKey_ = 0;
    NoteTextPtr object_;
    std::array<double, 8> placed_{};
    // What the node was drawn with besides its place: the text and its look.
    QString text_;
    StyleMap styles_;
    bool bold_ = false;
    bool filled_ = false;
    quint32 paperColor_ = 0;
    qint64 quarterTurns_ = 0;
    std::optional<QString> fontFamily_;
    std::optional<JsonMap> chart_;
};

}  // namespace notes
