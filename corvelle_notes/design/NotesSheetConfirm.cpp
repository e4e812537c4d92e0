#include "design/NotesSheetConfirm.h"

#include <QPainter>

namespace notes {

namespace {

// The round check button.
class ConfirmButton : public QWidget {
public:
    explicit ConfirmButton(QWidget* parent) : QWidget(parent) {
        setFixedSize(NotesSheetConfirm::kButtonSize, NotesSheetConfirm::kButtonSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(NotesSheetConfirm::kColor));
        painter.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

NotesSheetConfirm::NotesSheetConfirm(std::function<void()> onConfirm, const QString& label, const QString& buttonKey,
                                     QWidget* parent)
    : QWidget(parent), onConfirm_(std::move(onConfirm)), label_(label) {
    setAccessibleName(label);
    button_ = new ConfirmButton(this);
    if (!buttonKey.isEmpty())
        button_->setObjectName(buttonKey);
    button_->move(kSpace, kSpace);
    setFixedSize(sizeHint());
    setEnabled(bool(onConfirm_));
}

void NotesSheetConfirm::confirm() {
    if (onConfirm_ && isEnabled())
        onConfirm_();
}

QSize NotesSheetConfirm::sizeHint() const { return QSize(kButtonSize + 2 * kSpace, kButtonSize + 2 * kSpace); }

QSize NotesSheetConfirm::minimumSizeHint() const { return sizeHint(); }

}  // namespace notes
