#pragma once

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

// A pressable view: a rounded box (or none) holding an optional icon and an optional
// text. Without an action it is disabled and drawn faded. Its text, or its tooltip when
// it has none, names it for assistive technology.
class LibraryPillButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString text;
        QString tooltip;
        QString key;
        std::function<void()> onPressed;  // none: disabled
        // Filled with this colour and drawn with white content (the active state).
        std::optional<QRgb> fill;
        // A soft box behind the content.
        bool boxed = true;
        // The content colour; none: the screen's foreground.
        std::optional<QRgb> color;
        bool destructive = false;
        double height = 36;
        double fontSize = 14;
        // The icon after the text instead of before it.
        bool iconAfter = false;
    };

    // Takes ownership of `icon` (may be null).
    LibraryPillButton(QWidget* icon, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QWidget* icon() const { return icon_; }
    void press();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor contentColor() const;
    QPointer<QWidget> icon_;
    Options options_;
    bool pressed_ = false;
};

}  // namespace notes
