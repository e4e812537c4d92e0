#pragma once

// The wrapper of a toolbar row that scrolls sideways (the header's action buttons, the
// tablet action bar, the footer): over the row it shows a small chevron at each edge
// behind which more of the row lies, so that the user knows the row scrolls. The hints
// take no pointers.
//
// horizontalScroll makes the scroll view such a row sits in: frameless, transparent,
// without scroll bars, scrolled by the wheel (vertical turns scroll sideways) and by a
// finger; with a store and a key, its offset is kept there across rebuilds.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QScrollArea>

namespace notes {

// The kept offsets of scrolling rows, by storage key.
class ScrollOffsets : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int value(const QString& key) const { return offsets_.value(key, 0); }
    void insert(const QString& key, int offset) { offsets_.insert(key, offset); }

private:
    QHash<QString, int> offsets_;
};

class ToolbarScrollHints : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHintWidth = 12;

    // Takes ownership of `scroll`, laid over the whole wrapper.
    explicit ToolbarScrollHints(QScrollArea* scroll, QWidget* parent = nullptr);

    QScrollArea* scroll() const { return scroll_; }
    // Whether part of the row lies before (left of) or after (right of) the view.
    bool moreBefore() const;
    bool moreAfter() const;

    // A horizontal scroll view around `row` (taken). With `offsets` and a key, the view
    // starts at the kept offset and keeps every change there.
    static QScrollArea* horizontalScroll(QWidget* row, ScrollOffsets* offsets = nullptr, const QString& key = {});

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeHints();

    QPointer<QScrollArea> scroll_;
    QWidget* before_ = nullptr;
    QWidget* after_ = nullptr;
};

}  // namespace notes
