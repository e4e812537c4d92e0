#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace notes {

class GlassContextWatch;

// The brand row at the top of the library sidebar (key "sidebar-wordmark"): the
// application icon, 28 by 28 with corners of 10 (key "sidebar-app-icon"), a gap of 8 and
// the wordmark "Quillvane" (25 px, weight 600, letter spacing -1.1, line height 1.15) in
// the theme's on-surface colour. The row is as small as its content, aligned to the
// centre left, and scaled down (never up) when its width is smaller. Assistive
// technology sees one node labelled "Quillvane".
class NotesSidebarBrand : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kIconSize = 28;
    static constexpr qreal kIconRadius = 10;
    static constexpr qreal kGap = 8;
    static constexpr qreal kTextSize = 25;
    static constexpr qreal kLetterSpacing = -1.1;
    static constexpr qreal kLineHeight = 1.15;

    explicit NotesSidebarBrand(QWidget* parent = nullptr);

    static QString wordmark();
    static QFont wordmarkFont(const QFont& base);
    // The application icon, from the assets folder in use (null when it is missing).
    static QImage appIcon();

    // The row's size at scale 1.
    QSizeF naturalSize() const;
    // The scale drawn at for the current width: at most 1.
    qreal scale() const;
    // Where the icon and the wordmark are drawn, in widget coordinates.
    QRectF iconRect() const;
    QRectF textRect() const;
    QColor textColor() const;
    QWidget* iconView() const { return icon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal textWidth() const;
    void place();

    QWidget* icon_;
    GlassContextWatch* watch_;
};

}  // namespace notes
