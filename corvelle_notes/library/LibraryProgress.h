#pragma once

#include <QString>
#include <QWidget>

class QTimer;

namespace notes {

// A spinner (round) or a thin indeterminate bar.
class LibraryProgress : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Spinner, Bar };
    explicit LibraryProgress(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QTimer* timer_;
    int phase_ = 0;
};

}  // namespace notes
