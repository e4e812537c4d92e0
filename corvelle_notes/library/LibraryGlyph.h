#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace notes {

// A line glyph drawn by the screen itself: "search", "clock", "sort-az", "menu",
// "delete-forever", "chevron-down", "chevron-left", "close", "check", "more", "plus",
// "grip", "pencil", "books", "folder".
class LibraryGlyph : public QWidget {
    Q_OBJECT
public:
    explicit LibraryGlyph(const QString& name, std::optional<QRgb> color = std::nullopt, double size = 20,
                          QWidget* parent = nullptr);
    QString name() const { return name_; }
    void setColor(std::optional<QRgb> color);
    QSize sizeHint() const override;

    static void paintGlyph(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QRgb> color_;
    double size_;
};

}  // namespace notes
