#pragma once

// The glyphs of the library's selection bar: "move" (a folder with an arrow), "share" (an
// open tray with an upward arrow) and, for any other name, a cross. Drawn as one stroked
// path on a 24 x 24 design box that is scaled to the area.

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class QPainter;

namespace notes {

// Paints one glyph in one colour; repaints only when the name or the colour differs.
class ActionPainter {
public:
    static constexpr double kDesignSize = 24;
    static constexpr double kStrokeWidth = 1.7;  // design units

    ActionPainter(QString name, QColor color) : name_(std::move(name)), color_(color) {}

    // The glyph's path in design units (x right, y down).
    static QPainterPath glyph(const QString& name);

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const ActionPainter& previous) const {
        return previous.name_ != name_ || previous.color_ != color_;
    }

    const QString& name() const { return name_; }
    QColor color() const { return color_; }

private:
    QString name_;
    QColor color_;
};

class LibraryActionIcon : public QWidget {
    Q_OBJECT
public:
    explicit LibraryActionIcon(const QString& name, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    // The surrounding icon colour, black when the theme gives none.
    QColor resolvedColor() const;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

}  // namespace notes
