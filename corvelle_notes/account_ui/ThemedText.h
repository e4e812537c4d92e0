#pragma once

// A label of the account pages whose colour follows the theme it is shown in.

#include "account_ui/AccountKit.h"

#include <QLabel>
#include <QPalette>

namespace notes {

// The page's ink, muted, accent or error colour, read again at every paint.
class ThemedText : public QLabel {
public:
    enum class Role { Ink, Muted, Accent, Error };
    ThemedText(const QString& text, const QFont& font, Role role, Qt::Alignment alignment, QWidget* parent)
        : QLabel(text, parent), role_(role) {
        setFont(font);
        setAlignment(alignment);
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const AppPalette palette = AppPalette::of(this);
        QRgb color = 0;
        switch (role_) {
        case Role::Ink:
            color = palette.dark ? 0xFFE7F0F1 : 0xFF14212C;
            break;
        case Role::Muted:
            color = palette.dark ? 0xFFA1B3BA : 0xFF7B8796;
            break;
        case Role::Accent:
            color = palette.accent();
            break;
        case Role::Error:
            color = palette.error;
            break;
        }
        if (this->palette().color(QPalette::WindowText).rgba() != color) {
            QPalette next = this->palette();
            next.setColor(QPalette::WindowText, QColor::fromRgba(color));
            setPalette(next);
        }
        QLabel::paintEvent(event);
    }

private:
    Role role_;
};

}  // namespace notes
