#pragma once

// Small icons of the chrome whose look follows a state: the display mode of the settings'
// picker, the one- or two-column page layout and an input switch that is slashed while off.

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace notes {

class NotesIcon;

// The display mode an icon shows: follow the device, light or dark.
class DisplayModeIcon : public QWidget {
    Q_OBJECT
public:
    enum class Mode { System, Light, Dark };

    static constexpr double kSize = 36;

    explicit DisplayModeIcon(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // "display-system", "display-light" or "display-dark".
    static QString iconName(Mode mode);
    QString iconName() const { return iconName(mode_); }

    QSize sizeHint() const override { return QSize(int(kSize), int(kSize)); }

private:
    Mode mode_;
    NotesIcon* icon_;
};

// Paints the page layout glyph: a 1.7-px outlined rectangle inset 2 px, split by a line
// from top to bottom (two columns) or from left to right (one column).
struct PageLayoutPainter {
    bool twoColumns = false;
    QColor color = Qt::black;

    static constexpr double kStroke = 1.7;
    static constexpr double kInset = 2;

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const PageLayoutPainter& previous) const { return !(*this == previous); }
    bool operator==(const PageLayoutPainter&) const = default;
};

// The 24 x 24 page layout icon in the colour of the surrounding icon theme (black when
// that has none); it follows a change of that colour (a pressed or disabled button).
class PageLayoutIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 24;

    explicit PageLayoutIcon(bool twoColumns, QWidget* parent = nullptr);

    bool twoColumns() const { return twoColumns_; }
    void setTwoColumns(bool twoColumns);
    // The painter for the current state and colour.
    PageLayoutPainter painter() const;
    // The label of the button that shows the icon.
    static QString buttonLabel(bool twoColumns);

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool twoColumns_;
};

// The slash over an input switch that is off: one 2-px line with round ends from
// (0.85 w, 0.15 h) to (0.15 w, 0.85 h).
struct OffSlash {
    QColor color;

    static constexpr double kStroke = 2;

    static QLineF line(QSizeF size);
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const OffSlash& previous) const { return !(*this == previous); }
    bool operator==(const OffSlash&) const = default;
};

// An input switch's icon: on, the glyph alone at its own size; off, a 24 x 24 box with the
// glyph centred and the slash over it (the slash takes no pointers).
class InputToggleIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOffSize = 24;

    // Takes the glyph.
    InputToggleIcon(bool on, QColor slashColor, QWidget* glyph, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    QColor slashColor() const { return slashColor_; }
    void setSlashColor(QColor color);
    QWidget* glyph() const { return glyph_; }
    // The slash layer while off, else null.
    QWidget* slash() const { return slash_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    bool on_;
    QColor slashColor_;
    QPointer<QWidget> glyph_;
    QWidget* slash_ = nullptr;
};

}  // namespace notes
