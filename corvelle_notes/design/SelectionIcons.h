#pragma once

// The icons of the selection bars drawn by code, so that delete, copy, layers, colour and
// rotation look alike in every bar: on a 24 x 24 design grid, stroked 1.8 wide with round
// caps and joins (the palette's dots filled).

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace notes {

// "trash", "copy", "layers", "palette"; "rotate" for this and any other name.
void paintSelectionIcon(QPainter& painter, const QString& name, const QColor& color, const QRectF& box);

// The drawn icon a button label asks for: "削除" trash, else "コピー" copy, else "レイヤー"
// layers, else "色" palette; empty when none matches.
QString selectionIconFor(const QString& label);

// A drawn icon as a widget, filling its size.
class SelectionIconView : public QWidget {
    Q_OBJECT
public:
    SelectionIconView(const QString& name, double size, QWidget* parent = nullptr);
    QString name() const { return name_; }
    // None: the theme's on-surface colour.
    void setColor(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QColor> color_;
};

// The rotate icon of the selection's rotate button: 21 x 21, centred, on-surface.
class SelectionRotateIcon : public SelectionIconView {
    Q_OBJECT
public:
    static constexpr double kSize = 21;
    explicit SelectionRotateIcon(QWidget* parent = nullptr);
};

}  // namespace notes
