/*
 * Keeps an opaque layer with a lock card over the child page while the gate reports it covered.
 * The gate's changed signal and a resize while covered both end in the same rebuild, which asks
 * the gate again instead of keeping a copy of its answer. The page is disabled before the layer
 * appears, and enabled again before the layer goes.
 */
#include "library/HiddenNotesCurtain.h"

#include "corvelle_ui/Theme.h"
#include "library/HiddenNotesLockCard.h"
#include "shell/HiddenNotesAccess.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace notes {

namespace {

// The full layer over the page: the theme's surface colour, taking every pointer event.
class CurtainLayer : public QWidget {
public:
    explicit CurtainLayer(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("hidden-notes-layer"));
        // Qt skips clearing the background here, so paintEvent has to fill the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(series::Theme::of(this).colorScheme.surface));
    }
};

}  // namespace

HiddenNotesCurtain::HiddenNotesCurtain(QWidget* child, QWidget* parent)
    : HiddenNotesCurtain(child, HiddenNotesAccess::instance(), parent) {}

HiddenNotesCurtain::HiddenNotesCurtain(QWidget* child, HiddenNotesAccess& access, QWidget* parent)
    : ChildWrapper(child, parent), access_(&access) {
    setObjectName(QStringLiteral("hidden-notes-curtain"));
    layer_ = new CurtainLayer(this);
    card_ = new HiddenNotesLockCard(access, layer_);
    layer_->hide();
    connect(access_, &HiddenNotesAccess::changed, this, &HiddenNotesCurtain::rebuild);
    rebuild();
}

bool HiddenNotesCurtain::covering() const { return layer_->isVisibleTo(this); }

void HiddenNotesCurtain::rebuild() {
    const bool covered = access_->covered();
    QWidget* page = child();
    if (page) {
        // Covered, the page takes no pointer input and no focus; a disabled widget tree
        // also leaves the accessibility tree's actions.
        if (covered && page->isAncestorOf(QApplication::focusWidget()))
            QApplication::focusWidget()->clearFocus();
        page->setEnabled(!covered);
        page->setAttribute(Qt::WA_TransparentForMouseEvents, covered);
    }
    if (!covered) {
        layer_->hide();
        return;
    }
    // The card takes over the gate's state first, because heightFor measures the texts its labels
    // hold at that moment.
    card_->rebuild();
    layer_->setGeometry(rect());
    // At least 16 pixels stay free on each side: a layer 300 wide gives at most 268, one narrower
    // than 32 gives 0.
    const int width = std::min(HiddenNotesLockCard::kMaxWidth, std::max(0, layer_->width() - 32));
    const int height = card_->heightFor(width);
    card_->setGeometry((layer_->width() - width) / 2, (layer_->height() - height) / 2, width, height);
    layer_->show();
    layer_->raise();
}

void HiddenNotesCurtain::resizeEvent(QResizeEvent* event) {
    ChildWrapper::resizeEvent(event);
    if (access_->covered())
        rebuild();
}

}  // namespace notes
