#pragma once

// A square icon button of the editor's floating action bars. The label is its tooltip and
// chooses a drawn icon ("削除" trash, "コピー" copy, "レイヤー" layers, "色" palette, tested
// in this order); any other label shows the given icon, scaled into its box (a kit glyph
// without a colour of its own is tinted like the drawn icons: on-surface, dimmed while
// disabled). The icon box
// is 20 inside a selection toolbar and 24 elsewhere; the button fills a square of `size`
// (44 in the selection bars, 34 in the drafting-aid bar) with the icon button's inset of 8,
// none below 44. Without a callback the button is disabled and keeps its tooltip. Outside
// a toolbar it stands on a round SelectionSurface with 3 of margin left and right.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class SelectionSurface;

class SelectionButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarSize = 44;
    static constexpr int kAidBarSize = 34;
    static constexpr int kDefaultInset = 8;
    static constexpr int kSurfaceMargin = 3;

    // Takes ownership of `icon` (may be null).
    SelectionButton(const QString& label, QWidget* icon, std::function<void()> onPressed, int size = kBarSize,
                    QWidget* parent = nullptr);

    QString label() const { return label_; }
    int buttonSize() const { return size_; }
    // The drawn icon shown ("trash", "copy", "layers", "palette"), or empty for the given one.
    QString drawnIcon() const { return drawn_; }
    int innerInset() const { return size_ < kBarSize ? 0 : kDefaultInset; }
    int iconBox() const;
    bool inToolbar() const;
    QAbstractButton* button() const { return button_; }
    QWidget* icon() const { return icon_; }
    // The round surface it stands on outside a toolbar (else none).
    SelectionSurface* surface() const;

protected:
    bool event(QEvent* event) override;

private:
    void place();

    QString label_;
    int size_;
    QString drawn_;
    QAbstractButton* button_;
    QWidget* icon_;
    QPointer<SelectionSurface> surface_;
    int placedFor_ = -1;  // 1 inside a toolbar, 0 outside, -1 not placed
};

}  // namespace notes
