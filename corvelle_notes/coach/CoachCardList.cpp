/*
 * Lays out the cards by comparing each new list with the old one: when the old cards from some
 * point on open the new list, they keep their positions and offset_ moves to the first of them,
 * otherwise positions start again from 0. A new list, a new width and a posted layout request all
 * end in place(), which measures the cards, moves them and the strip, and records the width and
 * total. heightForWidth() answers from that record while it still holds.
 */
#include "coach/CoachCardList.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace notes {

namespace {

// Past this the strip starts again at the list's top (the cards are placed once more), so
// that its height stays far inside what a widget may have.
constexpr int kMaxOffset = 100000;

}  // namespace

CoachCardList::CoachCardList(int spacing, QWidget* parent)
    : QWidget(parent), strip_(new QWidget(this)), spacing_(spacing) {
    strip_->setObjectName(QStringLiteral("coach-card-strip"));
    strip_->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QWidget*> CoachCardList::cards() const {
    QList<QWidget*> cards;
    for (const Entry& entry : entries_)
        if (entry.card)
            cards.append(entry.card);
    return cards;
}

void CoachCardList::setCards(const QList<QWidget*>& cards) {
    QList<Entry> old;
    // Cards deleted by their owner since the last call have a null pointer here and drop out
    // before the comparison.
    for (const Entry& entry : std::as_const(entries_))
        if (entry.card)
            old.append(entry);
    // The usual change: some of the first cards dropped, some appended. The cards that stay
    // keep their places and the strip slides up by what went.
    qsizetype kept = -1;
    if (!cards.isEmpty()) {
        for (qsizetype k = 0; k < old.size() && kept < 0; ++k) {
            if (old[k].card != cards.first())
                continue;
            // With old cards A, B, C and new cards B, C, D, k = 1 leaves two old cards, which fit
            // in the three new ones and match them, so kept = 1 and only D is new. One removal in
            // the middle breaks the match.
            bool prefix = old.size() - k <= cards.size();
            for (qsizetype i = 0; prefix && k + i < old.size(); ++i)
                prefix = old[k + i].card == cards[i];
            if (prefix)
                kept = k;
        }
    }
    QList<Entry> entries;
    qsizetype from = 0;
    if (kept >= 0) {
        entries = old.mid(kept);
        offset_ = entries.first().y;
        from = entries.size();
    } else {
        offset_ = 0;
    }
    for (qsizetype i = from; i < cards.size(); ++i) {
        QWidget* card = cards[i];
        if (card->parentWidget() != strip_)
            card->setParent(strip_);
        card->installEventFilter(this);
        // A child added to a visible parent stays hidden until shown. A card its owner hid
        // explicitly is left hidden and takes no room.
        if (card->isHidden() && !card->testAttribute(Qt::WA_WState_ExplicitShowHide))
            card->show();
        entries.append(Entry{card, -1, -1});
    }
    entries_ = std::move(entries);
    place(false);
}

int CoachCardList::measure(QWidget* card, int width) {
    int height = card->hasHeightForWidth() ? card->heightForWidth(width) : -1;
    if (height < 0)
        height = card->sizeHint().height();
    // The upper bound is raised to the minimum because std::clamp needs low <= high.
    return std::clamp(height, card->minimumHeight(), std::max(card->minimumHeight(), card->maximumHeight()));
}

void CoachCardList::place(bool full) {
    const int width = this->width();
    otherWidths_.clear();
    if (full || offset_ > kMaxOffset)
        offset_ = 0;
    int y = offset_;
    bool first = true;
    for (Entry& entry : entries_) {
        if (!entry.card || entry.card->isHidden())
            continue;
        if (!first)
            y += spacing_;
        first = false;
        const int height = width > 0 ? measure(entry.card, width) : 0;
        const QRect target(0, y, std::max(0, width), height);
        // Equal geometry is skipped, which leaves kept cards alone. Without a width nothing moves.
        if (width > 0 && entry.card->geometry() != target) {
            entry.card->setGeometry(target);
            ++placements_;
        }
        entry.y = y;
        entry.height = height;
        y += height;
    }
    placedWidth_ = width;
    const int total = y - offset_;
    // The strip reaches up by the dropped part: offset_ 300 and a total of 500 put it at y = -300,
    // 800 high, so the first card shows at the list's top.
    const QRect strip(0, -offset_, std::max(0, width), offset_ + total);
    if (strip_->geometry() != strip)
        strip_->setGeometry(strip);
    if (total != total_) {
        total_ = total;
        updateGeometry();
    }
}

void CoachCardList::placeLater() {
    if (placePosted_)
        return;
    placePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

int CoachCardList::heightForWidth(int width) const {
    // A posted pass means a card may have changed, so the recorded total is not used until place()
    // has run.
    if (width == placedWidth_ && width > 0 && !placePosted_)
        return total_;
    for (const QSize& known : otherWidths_)
        if (known.width() == width)
            return known.height();
    int total = 0;
    bool first = true;
    for (const Entry& entry : entries_) {
        if (!entry.card || entry.card->isHidden())
            continue;
        total += (first ? 0 : spacing_) + measure(entry.card, width);
        first = false;
    }
    // At most four widths are remembered, the oldest going first; place() clears them.
    if (otherWidths_.size() >= 4)
        otherWidths_.removeFirst();
    otherWidths_.append(QSize(width, total));
    return total;
}

QSize CoachCardList::sizeHint() const {
    const int width = placedWidth_ > 0 ? placedWidth_ : 320;
    return QSize(width, heightForWidth(width));
}

QSize CoachCardList::minimumSizeHint() const { return QSize(0, 0); }

bool CoachCardList::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        placePosted_ = false;
        place(false);
        return true;
    }
    return QWidget::event(event);
}

bool CoachCardList::eventFilter(QObject* watched, QEvent* event) {
    // A card whose contents changed asks its layout again, and the strip hears of a card
    // that changed its size hint: the cards are placed again after that.
    if (event->type() == QEvent::LayoutRequest && watched != this)
        placeLater();
    return QWidget::eventFilter(watched, event);
}

void CoachCardList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone moves no card.
    if (width() != placedWidth_)
        place(true);
}

}  // namespace notes
