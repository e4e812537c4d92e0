#pragma once

// The horizontal drag of a swipe-to-delete row. It records where its pointer went down;
// while the row is closed, a pointer that moves more than 18 to the right of that point,
// further right than up or down, makes it give up. A rightward swipe therefore never opens a
// closed row and stays with the surrounding views, while a leftward swipe, or any swipe on
// an open row, becomes the row's drag.

#include "corvelle_ui/gestures/DragRecognizer.h"

#include <functional>

namespace notes {

class TrailingDeleteDrag : public series::DragRecognizer {
    Q_OBJECT
public:
    static constexpr double kRightwardLimit = 18;

    // `isOpen`: the row's content is shifted; `allowed`: the row takes a new pointer now.
    TrailingDeleteDrag(std::function<bool()> isOpen, std::function<bool()> allowed, QObject* parent = nullptr);

    // Where the pointer that started the drag went down (window coordinates).
    QPointF downPosition() const { return down_; }

    bool isPointerAllowed(const series::PointerEvent& event) const override;
    void handleEvent(const series::PointerEvent& event) override;

protected:
    void addAllowedPointer(const series::PointerEvent& event) override;

private:
    std::function<bool()> isOpen_;
    std::function<bool()> allowed_;
    QPointF down_;
    qint64 pointer_ = 0;
};

}  // namespace notes
