#pragma once

#include <QWidget>

namespace notes {

class NotesCardSurface;
class NotesCardTheme;

// The background of the account and login pages: in the card theme, the grouped
// settings canvas colour under a full-area glass card surface (radius 0), behind the
// child.
class NotesPageSurface : public QWidget {
    Q_OBJECT
public:
    explicit NotesPageSurface(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const;
    void setChild(QWidget* child);

    NotesCardTheme* cardTheme() const { return theme_; }
    NotesCardSurface* cardSurface() const { return card_; }
    // The widget that paints the canvas colour (inside the card theme).
    QWidget* canvas() const { return canvas_; }

private:
    NotesCardTheme* theme_;
    QWidget* canvas_;
    NotesCardSurface* card_;
};

}  // namespace notes
