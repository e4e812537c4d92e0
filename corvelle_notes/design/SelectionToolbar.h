#pragma once

// The one look of the editor's floating action bars: a capsule (white, 0xFF181818 in a
// dark theme, a 1-wide border of 0xFF8CA0B8 at 0.38 and a soft shadow 0x22000000 offset
// (0, 3), blur 10) holding a 44-high row of buttons ("selection-action-capsule"), with an
// optional smaller capsule above it for a short label such as the selection's angle
// ("selection-angle-capsule", text 12, weight 600, 6 above the row). Everything inside is
// marked as lying in a selection toolbar, so selection buttons and surfaces in it draw no
// surface of their own.

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace series {
class ShadowRegistration;
}

namespace notes {

// One capsule of the toolbar.
class SelectionCapsule : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDarkFill = 0xFF181818;
    static constexpr QRgb kBorder = 0xFF8CA0B8;
    static constexpr double kBorderOpacity = 0.38;
    static constexpr QRgb kShadow = 0x22000000;

    SelectionCapsule(QWidget* content, const QString& key, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    QColor fill() const;
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshShadow();
    QWidget* content_;
    series::ShadowRegistration* shadow_ = nullptr;
};

class SelectionToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kLabelGap = 6;

    // Takes ownership of `child` (the row of buttons).
    explicit SelectionToolbar(QWidget* child, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

    void setLabel(std::optional<QString> label);
    std::optional<QString> label() const;
    SelectionCapsule* actionCapsule() const { return action_; }
    SelectionCapsule* angleCapsule() const { return angle_; }

private:
    SelectionCapsule* action_;
    SelectionCapsule* angle_ = nullptr;
    QLabel* labelView_ = nullptr;
};

}  // namespace notes
