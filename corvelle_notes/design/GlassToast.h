#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

namespace notes {

// The glass toast: "すでに追加済みです" on a capsule of the card surface in the middle of the
// nearest overlay for 1,100 ms, white on a dark backdrop, else black. It takes no pointer.
class GlassToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 1100;
    static constexpr int kPaddingH = 30;
    static constexpr int kPaddingV = 18;
    // Room for the card's shadow around the capsule.
    static constexpr int kShadowMargin = 40;

    explicit GlassToast(QWidget* parent = nullptr);

    static QString message();
    // White on a dark backdrop, else black.
    QColor textColor() const;
    QFont textFont() const;
    // The capsule and its margin.
    QSize sizeHint() const override;
    QRect capsuleGeometry() const { return geometry().marginsRemoved(QMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* surface_ = nullptr;
};

// Shows the toast in the nearest overlay of `context`; the future finishes once it is
// gone. Every call shows a toast of its own.
QFuture<void> glassToast(QWidget* context);

}  // namespace notes
