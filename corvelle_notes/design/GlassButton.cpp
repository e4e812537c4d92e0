#include "design/GlassButton.h"

namespace notes {

GlassButton::GlassButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {}

QSize GlassButton::sizeHint() const { return QSize(48, 48); }
bool GlassButton::event(QEvent* event) { return QWidget::event(event); }
void GlassButton::resizeEvent(QResizeEvent*) {}

}  // namespace notes
