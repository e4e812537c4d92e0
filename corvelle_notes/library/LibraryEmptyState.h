#pragma once

#include <QString>
#include <QWidget>

namespace notes {

// The centred empty state: a 56 icon (key "library-empty-icon"), the text, and an
// optional button below.
class LibraryEmptyState : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `icon` and `button` (either may be null).
    LibraryEmptyState(QWidget* icon, const QString& text, QWidget* button, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QWidget* icon() const { return icon_; }
    QWidget* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    QWidget* icon_;
    QWidget* button_;
};

}  // namespace notes
