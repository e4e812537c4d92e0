#include "corvelle_ui/controls/SeriesSelect.h"

#include <QPromise>

namespace series {

SeriesSelect::SeriesSelect(QList<SeriesSelectItem> items, QVariant value, std::function<void(const QVariant&)> onChanged,
                           QHash<QString, QString> descriptions, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), value_(std::move(value)), onChanged_(std::move(onChanged)),
      descriptions_(std::move(descriptions)) {}

SeriesSelect::~SeriesSelect() = default;

void SeriesSelect::setValue(const QVariant& value) { value_ = value; }
void SeriesSelect::setItems(QList<SeriesSelectItem> items) { items_ = std::move(items); }
void SeriesSelect::setOnChanged(std::function<void(const QVariant&)> onChanged) { onChanged_ = std::move(onChanged); }
void SeriesSelect::setDescriptions(QHash<QString, QString> descriptions) { descriptions_ = std::move(descriptions); }
bool SeriesSelect::isFieldEnabled() const { return onChanged_ && !items_.isEmpty(); }
int SeriesSelect::selectedIndex() const { return -1; }
QString SeriesSelect::shownText() const { return QString::fromUtf8(kNoSelection); }
QString SeriesSelect::chevronName() const { return QStringLiteral("expand_more_rounded"); }

QFuture<void> SeriesSelect::choose() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QSize SeriesSelect::sizeHint() const { return QSize(160, 48); }
QSize SeriesSelect::minimumSizeHint() const { return QSize(48, 48); }
void SeriesSelect::paintEvent(QPaintEvent*) {}
void SeriesSelect::focusInEvent(QFocusEvent*) {}
void SeriesSelect::focusOutEvent(QFocusEvent*) {}
void SeriesSelect::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
bool SeriesSelect::event(QEvent* event) { return QWidget::event(event); }
void SeriesSelect::setOpen(bool open) { open_ = open; }
void SeriesSelect::rebuildContent() {}

}  // namespace series
