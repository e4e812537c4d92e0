#pragma once

// A column of cards, oldest first, for a conversation that grows at its end and drops its
// oldest. The cards are placed by hand, each at its height for the column's width (which
// its own layout keeps): an appended card goes below the last one, dropping the first cards
// slides the strip that holds them up at once, and only a new width or a card whose height
// changed places cards again, from that card on. Cards that keep their place are not
// touched, so a long thread costs little more than a short one to extend.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace notes {

class CoachCardList : public QWidget {
public:
    explicit CoachCardList(int spacing, QWidget* parent = nullptr);

    // The cards in order. They are children of the list's strip (see strip()); a card that
    // is no longer in the list is left to its owner, which deletes it.
    void setCards(const QList<QWidget*>& cards);
    QList<QWidget*> cards() const;
    // The parent of the cards.
    QWidget* strip() const { return strip_; }
    int spacing() const { return spacing_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How many times a card was given a new geometry since creation, for tests.
    int placements() const { return placements_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> card;
        int y = 0;
        int height = 0;
    };

    // A card's height at the width.
    static int measure(QWidget* card, int width);
    // Places every card that is not where it belongs (all of them with `full`).
    void place(bool full);
    // A later pass of place(), once, for cards whose contents changed.
    void placeLater();

    QWidget* strip_;
    int spacing_;
    QList<Entry> entries_;
    int offset_ = 0;  // the strip's y above the list's top
    int total_ = 0;   // the cards' height with the spacing between them
    int placedWidth_ = -1;
    bool placePosted_ = false;
    mutable QList<QSize> otherWidths_;  // (width, total) asked for at other widths
    int placements_ = 0;
};

}  // namespace notes
