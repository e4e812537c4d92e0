#pragma once

#include <QWidget>

class QVariantAnimation;

namespace notes {

// A small turning arc in the palette's highlight colour, 36 × 36, while something loads.
class LoadingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* turn_;
};

}  // namespace notes
