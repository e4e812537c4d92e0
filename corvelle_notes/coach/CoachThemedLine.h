#pragma once

// A wrapped line of the coach's sheets and cards whose colour follows the theme it is
// shown in: the scheme's on-surface colour, or its muted variant.

#include "corvelle_ui/Theme.h"

#include <QLabel>
#include <QPalette>

namespace notes {

class CoachThemedLine : public QLabel {
public:
    CoachThemedLine(const QString& text, int pixelSize, bool bold, bool muted, QWidget* parent)
        : QLabel(text, parent), muted_(muted) {
        QFont f = font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        setFont(f);
        setWordWrap(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        const QColor color = QColor::fromRgba(muted_ ? scheme.onSurfaceVariant : scheme.onSurface);
        if (palette().color(QPalette::WindowText) != color) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, color);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }

private:
    bool muted_;
};

}  // namespace notes
