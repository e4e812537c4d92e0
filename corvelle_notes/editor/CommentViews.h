#pragma once

#include "editor/CommentImages.h"
#include "editor/CommentPlacement.h"
#include "editor/InlineCommentCard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace series {
class CanvasHost;
class CanvasNode;
class CanvasTextEditor;
}  // namespace series

namespace notes {

class CommentConnectors;
class EditorComments;

// What one build of the comment views reads of the editor.
struct CommentViewsInput {
    EditorComments* comments = nullptr;  // none: no comment views at all
    bool readingMode = false;
    // The fit scale leaves room beside the page for the cards (the workspace hosts the
    // editor's chrome).
    bool roomForCards = false;
    bool drawEnabled = false;
    bool eraseEnabled = false;
    bool markerPen = false;
    bool strokeEraser = false;
    bool stylusOnly = false;
    quint32 penColor = 0xFF000000;
    double penWidth = 3;
    // The pen's kind and pattern; none leaves the card's own.
    std::optional<PenKind> penKind;
    std::optional<LineStyle> linePattern;
    std::function<double(const series::PointerEvent&)> pressureOf;
    std::function<QPointF(const series::PointerEvent&)> nibOf;
    // The free part of the editor in the canvas's coordinates (edit actions stay inside).
    std::function<QRectF()> visibleRect;
    // The colour button and an image tap (the sheet).
    std::function<void(const ObjectCommentPtr&)> palette;
    std::function<void(const ObjectCommentPtr&, int)> openImage;
};

// The comment views of the current page inside the page box (its coordinates are page
// units times the page scale): the connectors, each comment's anchor dot and card, and for
// the selected comment its edit actions (a capsule toolbar in the canvas that keeps its
// screen size) and four resize handles; while placing, a full-page layer below them whose
// pointer-down makes a comment there. Pointers that go down on any of them are claimed, so
// the page never sees them. Cards and handles are kept across builds by comment id, so
// a drag or a stroke on a card outlives the builds that it causes.
class CommentViews {
public:
    static constexpr double kAnchorDiameter = 10;
    static constexpr double kAnchorHit = 26;
    static constexpr double kHandleDiameter = 12;
    static constexpr double kHandleHit = 44;
    static constexpr double kActionsWidth = 150;
    static constexpr double kActionsHeight = 50;

    CommentViews(series::CanvasHost* host, series::CanvasNode* container, std::function<void(qint64)> claimPointer);
    ~CommentViews();

    void build(const CommentViewsInput& input, const NotePagePtr& page, double pageScale);
    // Whether a build would show what the last one shows: the same comment editor, page
    // and scale, the cards placed alike (a stroke the comments name may have moved or
    // gone), and the same comment selected, edited and being placed.
    bool upToDate(const CommentViewsInput& input, const NotePagePtr& page, double pageScale) const;
    // The builds so far, for tests.
    int buildCount() const { return builds_; }
    // The view moved or zoomed: the handles and the actions keep their screen size.
    void followView();

    series::CanvasTextEditor* textEditor() const { return textEditor_.get(); }
    InlineCommentCard* card(const QString& id) const { return cards_.value(id); }
    series::CanvasNode* anchor(const QString& id) const { return anchors_.value(id); }
    // The bottom-right handle is "comment-resize-" + id, the others add "-dx-dy" with the
    // directions written as reals ("-1.0", "1.0").
    series::CanvasNode* resizeHandle(QPointF direction) const;
    static QString resizeKey(const QString& id, QPointF direction);
    QWidget* editActions() const { return actions_; }
    // A view by its key: "comment-anchor-" + id, "object-comment-" + id and
    // "inline-comment-" + id (the card), the resize handles' keys; none when not shown.
    series::CanvasNode* node(const QString& key) const;
    // The tap region group of the edited card's text field: the card and its edit actions
    // are inside it, so focus going to them does not end the typing.
    static QString tapRegion(const QString& id) { return QStringLiteral("comment-input-") + id; }
    series::CanvasNode* placingLayer() const { return placing_; }
    CommentConnectors* connectors() const { return connectors_; }
    const QList<PlacedComment>& placed() const { return placed_; }
    // The screen vector as page units (the page box's own scale and the zoom undone).
    QPointF commentDelta(QPointF screen) const;

private:
    void syncTextEditor(const ObjectCommentPtr& edited);
    void placeActions();
    void placeHandles();
    // The keyboard focus left the canvas while a card is edited.
    void focusChanged(QWidget* now);

    series::CanvasHost* host_;
    series::CanvasNode* container_;
    std::function<void(qint64)> claimPointer_;
    CommentViewsInput input_;
    NotePagePtr page_;
    double scale_ = 1;
    QList<PlacedComment> placed_;
    // What the last build was made for, besides the placement (upToDate).
    std::optional<QString> builtSelected_;
    std::optional<QString> builtEditing_;
    bool builtPlacing_ = false;
    int builds_ = 0;
    CommentConnectors* connectors_ = nullptr;
    series::CanvasNode* placing_ = nullptr;
    series::CanvasNode* cardsLayer_ = nullptr;
    QHash<QString, series::CanvasNode*> anchors_;
    QHash<QString, quint32> anchorColors_;
    QHash<QString, InlineCommentCard*> cards_;
    QList<series::CanvasNode*> handles_;
    QList<QPointF> handleDirections_;
    QString handlesFor_;
    QPointer<QWidget> actions_;
    QString actionsFor_;
    std::unique_ptr<series::CanvasTextEditor> textEditor_;
    QString editedId_;
    CommentImageCache images_;
    QMetaObject::Connection viewWatch_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace notes
