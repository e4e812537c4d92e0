#include "workspace/WorkspaceSearchChrome.h"

#include "design/NotesBubbleSurface.h"
#include "workspace/DockPreview.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

namespace notes {

namespace {

// The bubble keeps this much around its card for the shadow and the pointer.
constexpr double kBubbleMargin = 20;

// Takes every pointer over the workspace while a search result is dragged, so that the
// release lands here and never in a pane.
class SearchDropTarget : public QWidget {
public:
    explicit SearchDropTarget(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(WorkspaceSearchChrome::kDropTargetKey));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }
};

}  // namespace

SearchCardPlacement SearchCardPlacement::place(QSizeF size, QPointF origin, double keyboard, double safeTop,
                                               const std::optional<QRectF>& anchor) {
    SearchCardPlacement placed;
    const double width = std::clamp(size.width() - 2 * kMargin, 0.0, kWidth);
    const double height = std::clamp(size.height() - keyboard - 180, kMinHeight, kMaxHeight);
    const double left = (size.width() - width) / 2;
    const double top = anchor ? anchor->bottom() - origin.y() - 4 : safeTop + 68;
    placed.card = QRectF(left, top, width, height);
    const double pointAt = anchor ? anchor->center().x() - origin.x() : size.width() / 2;
    placed.pointerX = pointAt - left;
    return placed;
}

WorkspaceSearchChrome::WorkspaceSearchChrome(WorkspaceDock* dock, PageSearchCardFactory factory,
                                             std::function<PageSearchCardOptions()> makeOptions, QWidget* passiveLayer,
                                             QWidget* parent)
    : QWidget(parent), dock_(dock), factory_(std::move(factory)), makeOptions_(std::move(makeOptions)) {
    setObjectName(QStringLiteral("workspace-search-chrome"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    pagePreview_ = new DockPreview(dock, QStringLiteral("page"), {}, passiveLayer ? passiveLayer : this);
    pagePreview_->hide();
    dropTarget_ = new SearchDropTarget(this);
    dropTarget_->hide();
    searchPreview_ = new DockPreview(dock, QStringLiteral("search"), {}, dropTarget_);
}

WorkspaceSearchChrome::~WorkspaceSearchChrome() {
    // The preview beneath goes with the chrome.
    if (pagePreview_ && pagePreview_->parent() != this)
        delete pagePreview_.data();
}

void WorkspaceSearchChrome::setState(const SearchChromeState& state) {
    state_ = state;
    const QRect whole(QPoint(0, 0), state.size.toSize());
    setGeometry(whole);
    // 1. A page dragged out of a rail.
    if (pagePreview_) {
        pagePreview_->setGeometry(whole);
        pagePreview_->setOrigin(state.origin);
        pagePreview_->setVisible(state.pageDragging && state.docking);
    }
    // 2. A search result dragged out of the card.
    dropTarget_->setGeometry(whole);
    searchPreview_->setGeometry(dropTarget_->rect());
    searchPreview_->setOrigin(state.origin);
    dropTarget_->setVisible(state.searchDragging && state.docking);
    // 3. The card, kept while the search stays open.
    if (!state.searchOpen || !factory_) {
        delete bubble_.data();
        bubble_ = nullptr;
        card_ = nullptr;
        updateHitRegion();
        return;
    }
    placement_ = SearchCardPlacement::place(state.size, state.origin, state.keyboard, state.safeTop, state.anchor);
    if (!bubble_) {
        bubble_ = new NotesBubbleSurface(QStringLiteral("top"), {}, std::nullopt, nullptr, this);
        card_ = factory_(bubble_, makeOptions_ ? makeOptions_() : PageSearchCardOptions{});
        if (card_) {
            card_->setObjectName(QString::fromLatin1(kCardKey));
            card_->setParent(bubble_);
        }
    }
    const QRectF outer = placement_.card.adjusted(-kBubbleMargin, -kBubbleMargin, kBubbleMargin, kBubbleMargin);
    bubble_->setGeometry(outer.toAlignedRect());
    bubble_->setAnchor(QPointF(kBubbleMargin + placement_.pointerX, 0));
    if (card_) {
        card_->setGeometry(QRectF(kBubbleMargin, kBubbleMargin, placement_.card.width(), placement_.card.height())
                               .toAlignedRect());
        card_->show();
    }
    // While a result is dragged the card is invisible and deaf.
    const bool dragging = state.searchDragging;
    bubble_->setAttribute(Qt::WA_TransparentForMouseEvents, dragging);
    if (card_)
        card_->setAttribute(Qt::WA_TransparentForMouseEvents, dragging);
    // Transparent rather than hidden: the card keeps the pointer of the drag it runs.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bubble_->graphicsEffect());
    if (dragging && !fade) {
        fade = new QGraphicsOpacityEffect(bubble_);
        fade->setOpacity(0);
        bubble_->setGraphicsEffect(fade);
    } else if (!dragging && fade) {
        bubble_->setGraphicsEffect(nullptr);
    }
    bubble_->show();
    bubble_->raise();
    // The drop target stays under the card's place but above the previews.
    dropTarget_->raise();
    updateHitRegion();
}

void WorkspaceSearchChrome::updateHitRegion() {
    // The chrome fills the layer above the hosted chrome: it takes pointers only where its
    // card and drop target are, and none at all without them.
    QRegion region;
    if (dropTarget_->isVisibleTo(this))
        region += dropTarget_->geometry();
    if (bubble_ && bubble_->isVisibleTo(this) && !bubble_->testAttribute(Qt::WA_TransparentForMouseEvents))
        region += bubble_->geometry();
    if (region.isEmpty()) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setMask(region);
    }
}

}  // namespace notes
