#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace notes {

// The hint shown while a comment's point is being placed: a rounded capsule (radius 14,
// the theme's surface colour, a soft shadow) with "コメントの点を置く場所をタップ" at size 12
// and a close button (icon 18, tooltip "コメントの対象選択を終了") that ends placing.
// Named "comment-placement-hint".
class CommentPlacementHint : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 14;
    static constexpr int kTopGap = 78;
    static constexpr int kSideGap = 16;
    static inline const QString kText = QStringLiteral("コメントの点を置く場所をタップ");
    static inline const QString kCloseLabel = QStringLiteral("コメントの対象選択を終了");

    CommentPlacementHint(std::function<void()> onClose, QWidget* parent = nullptr);

    QAbstractButton* closeButton() const { return close_; }
    QSize sizeHint() const override;
    // Centred at the top of the parent's width, 78 below the top inset, 16 from both sides.
    void placeIn(QSize area, double topInset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* close_;
};

}  // namespace notes
