#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

// A destination row: a coloured square with a white icon, the label on one line and a
// check mark while it is the current destination.
class LibraryNavRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kSymbol = 30;

    LibraryNavRow(const QString& label, const QString& icon, bool filledIcon, QRgb symbolColor, bool current,
                  QRgb checkColor, std::function<void()> onTap, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool current() const { return current_; }
    QRgb symbolColor() const { return symbol_; }
    QString iconName() const { return icon_; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    QString icon_;
    bool filledIcon_;
    QRgb symbol_;
    bool current_;
    QRgb check_;
    std::function<void()> onTap_;
};

}  // namespace notes
