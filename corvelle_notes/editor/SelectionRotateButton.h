#pragma once

// The press target of the selection's rotate bar ("selection-rotate-button", tooltip
// "選択範囲を回転"): 44 x 44 with the drawn rotate icon. It takes its pointer (mouse, pen or
// finger) from press to release and reports the pointer's global positions; the editor
// turns them into a rotate drag of the selection.

#include <QPointF>
#include <QWidget>

#include <functional>

namespace notes {

class SelectionRotateButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    // The pointer id the button's drags claim for the selection.
    static constexpr qint64 kPointer = -0x5e1ec7;

    struct Handlers {
        std::function<void(QPointF global)> press;
        std::function<void(QPointF global)> move;
        std::function<void(bool cancelled)> release;
    };

    explicit SelectionRotateButton(Handlers handlers, QWidget* parent = nullptr);
    ~SelectionRotateButton() override;
    bool pressed() const { return pressed_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void press(QPointF global);
    void moveTo(QPointF global);
    void release(bool cancelled);

    Handlers handlers_;
    bool pressed_ = false;
};

}  // namespace notes
