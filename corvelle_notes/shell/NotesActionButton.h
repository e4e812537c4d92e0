#pragma once

// A text button of the application's theme: filled (primary fill), outlined (border in
// the outline-variant colour) or plain text, in the large label style. The shape is a
// rounded rectangle of the theme's button radius, or fully rounded ends when asked.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRgb>

#include <functional>

class QPainter;

namespace notes {

class NotesActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Outlined, Text };

    static constexpr double kDisabledFillOpacity = 0.12;
    static constexpr double kDisabledLabelOpacity = 0.38;

    NotesActionButton(Kind kind, const QString& label, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setFullyRounded(bool rounded);
    bool fullyRounded() const { return fullyRounded_; }
    void setMinimumButtonHeight(int height);
    // An icon of 18 logical pixels before the label, 8 apart, drawn by `draw` in the
    // label's colour at the given pixel ratio (an empty function: no icon).
    using IconPainter = std::function<QImage(QRgb color, qreal devicePixelRatio)>;
    void setLeadingIcon(IconPainter draw);
    // The leading icon's side in logical pixels (18 unless set).
    void setLeadingIconSize(int size);
    int leadingIconSize() const { return leadingIconSize_; }
    // An icon painter that hands `draw` an anti-aliased painter on a clear image of 18 x 18
    // logical pixels, and the colour to draw in.
    static IconPainter paintedIcon(std::function<void(QPainter& painter, const QColor& color)> draw);
    bool hasLeadingIcon() const { return bool(leadingIcon_); }

    // The label's font: the theme's large label style (14 px, weight 500) at the text scale.
    static QFont labelFont(const QWidget* context);
    // The colours drawn now.
    QRgb fillColor() const;
    QRgb labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Kind kind_;
    bool fullyRounded_ = false;
    int minimumHeight_ = 40;
    IconPainter leadingIcon_;
    int leadingIconSize_ = 18;
};

}  // namespace notes
