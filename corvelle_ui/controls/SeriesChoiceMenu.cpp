#include "corvelle_ui/controls/SeriesChoiceMenu.h"

#include <QPromise>
#include <QScrollArea>

namespace series {

QFuture<std::optional<SeriesChoiceResult>> showSeriesChoiceMenu(QWidget*, const QRectF&, QList<SeriesChoiceOption>,
                                                                const QVariant&, SeriesChoiceMenuOptions) {
    QPromise<std::optional<SeriesChoiceResult>> promise;
    promise.start();
    promise.addResult(std::nullopt);
    promise.finish();
    return promise.future();
}

SeriesChoiceMenuPanel::SeriesChoiceMenuPanel(QList<SeriesChoiceOption> options,
                                             std::function<void(const QVariant&)> onSelected, QVariant current,
                                             std::optional<QColor> surfaceColor, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), onSelected_(std::move(onSelected)), current_(std::move(current)),
      surfaceColor_(surfaceColor) {}

SeriesChoiceMenuPanel::~SeriesChoiceMenuPanel() = default;

QColor SeriesChoiceMenuPanel::surfaceColor() const { return surfaceColor_.value_or(Qt::white); }
QWidget* SeriesChoiceMenuPanel::row(int index) const { return rows_.value(index); }
QWidget* SeriesChoiceMenuPanel::currentRow() const { return currentRow_; }
bool SeriesChoiceMenuPanel::rowChecked(int) const { return false; }
int SeriesChoiceMenuPanel::scrollOffset() const { return 0; }
void SeriesChoiceMenuPanel::choose(int) {}
QSize SeriesChoiceMenuPanel::sizeHint() const { return QSize(280, 64); }
int SeriesChoiceMenuPanel::heightForWidth(int) const { return 64; }
void SeriesChoiceMenuPanel::paintEvent(QPaintEvent*) {}
void SeriesChoiceMenuPanel::resizeEvent(QResizeEvent*) {}
void SeriesChoiceMenuPanel::showEvent(QShowEvent*) {}
bool SeriesChoiceMenuPanel::event(QEvent* event) { return QWidget::event(event); }
void SeriesChoiceMenuPanel::updateShadow() {}
void SeriesChoiceMenuPanel::scrollCurrentToMiddle() {}

}  // namespace series
