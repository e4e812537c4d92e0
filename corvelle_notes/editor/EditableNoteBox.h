#pragma once

#include "editor/PageObjectClipper.h"

#include "corvelle_ui/canvas/CanvasNode.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "model/NoteText.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>

namespace notes {

// The on-page box of the active page object, in page units: its frame in the theme's
// primary colour and, while its text is edited in place, its content drawn with the
// input method's composing text, the selection and the caret of the text editor. The
// content is cut along the page edge. Objects that are not active are drawn by their
// display nodes alone.
class EditableNoteBox : public series::CanvasNode {
public:
    // editor: the in-place text editor while the object's text is edited, else none (the
    // content is then drawn by the object's display node beneath the box).
    EditableNoteBox(NoteTextPtr object, QSizeF pageSize, QColor primary, series::CanvasTextEditor* editor);
    ~EditableNoteBox() override;

    const NoteTextPtr& object() const { return object_; }
    bool editing() const { return editor_ != nullptr; }
    series::CanvasTextEditor* textEditor() const { return editor_; }
    // The object's box in its own frame (page units), placed on the page.
    QTransform objectTransform() const;
    // Layout coordinates of the edited text to the host's coordinates.
    QTransform layoutToHost() const;
    // The object moved, was resized or restyled: its bounds follow.
    void refresh();
    // Tests compare the content alone: without the frame and the handles.
    void setFrameShown(bool shown) { frameShown_ = shown; }
    // The object's centre in the host's coordinates.
    QPointF centreOnHost() const;

    // Handles at the corners: the top-left, top-right and bottom-left corners resize, the
    // bottom-right one turns the object. Each takes a square of 44 screen pixels.
    static constexpr int kRotateHandle = 3;
    static constexpr double kHandleHit = 44;
    // The handle under a point of the host, or -1.
    int handleAt(QPointF host) const;
    // The corner factors of a resize handle ((-1, -1) top-left, (1, -1) top-right,
    // (-1, 1) bottom-left) and the handles' keys ("resize-" x "-" y, "rotate-text").
    static QPointF handleFactors(int handle);
    static QString handleKey(int handle);
    QPointF handleOnHost(int handle) const;

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;
    bool hitTest(const QPointF& local) const override;

private:
    NoteTextPtr object_;
    QSizeF pageSize_;
    QColor primary_;
    bool frameShown_ = true;
    QPointer<series::CanvasTextEditor> editor_;
};

}  // namespace notes
