#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

namespace notes {

// The glass toast: "すでに追加済みです" in a capsule in the middle of the nearest overlay
// for 1,100 ms. It takes no pointer.
class GlassToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 1100;
    static constexpr int kPaddingH = 30;
    static constexpr int kPaddingV = 18;

    explicit GlassToast(QWidget* parent = nullptr);

    static QString message();
    // White on a dark backdrop, else black.
    QColor textColor() const;
    QFont textFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows the toast in the nearest overlay of `context`; the future finishes once it is
// gone. Every call shows a toast of its own.
QFuture<void> glassToast(QWidget* context);

}  // namespace notes
