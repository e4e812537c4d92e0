#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"

namespace series {

SeriesGlassNavigationMotion::SeriesGlassNavigationMotion(Options options, Builder builder, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), builder_(std::move(builder)) {}

SeriesGlassNavigationMotion::~SeriesGlassNavigationMotion() = default;

QSize SeriesGlassNavigationMotion::sizeHint() const { return content_ ? content_->sizeHint() : QSize(); }
QSize SeriesGlassNavigationMotion::minimumSizeHint() const { return sizeHint(); }
void SeriesGlassNavigationMotion::resizeEvent(QResizeEvent*) {}
void SeriesGlassNavigationMotion::hideEvent(QHideEvent*) {}

}  // namespace series
