#include "corvelle_ui/controls/SeriesGlassIconButton.h"

namespace series {

SeriesStableGlassCircle::SeriesStableGlassCircle(QWidget* parent) : QWidget(parent) {}
void SeriesStableGlassCircle::paintEvent(QPaintEvent*) {}

SeriesGlassIconButton::SeriesGlassIconButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {}

QSize SeriesGlassIconButton::sizeHint() const { return QSize(56, 56); }
bool SeriesGlassIconButton::event(QEvent* event) { return QWidget::event(event); }
void SeriesGlassIconButton::resizeEvent(QResizeEvent*) {}

}  // namespace series
