#pragma once

// A multi-line text field of the study coach whose text, hint and ground follow the
// theme's colours (the plain field keeps the system palette, dark hint on a dark ground).

#include "corvelle_ui/Theme.h"

#include <QPainter>
#include <QPlainTextEdit>

namespace notes {

class CoachTextField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        QPalette p = palette();
        p.setColor(QPalette::Base, QColor::fromRgba(scheme.surfaceContainerHighest));
        p.setColor(QPalette::Text, QColor::fromRgba(scheme.onSurface));
        p.setColor(QPalette::PlaceholderText, QColor::fromRgba(scheme.onSurfaceVariant));
        if (p != palette())
            setPalette(p);
        QPlainTextEdit::paintEvent(event);
    }
};

}  // namespace notes
