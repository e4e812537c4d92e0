#pragma once

// The kit's sheet header and its drag handle, and the one-line (or two-line) centred
// title text that every header of the kit and the application draws.

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

namespace series {

// A header's title: centred text of a given pixel size and weight, on at most
// `maxLines` lines, the last one ending in an ellipsis when the text does not fit. It is
// marked as a title for the navigation history (seriesRole "title") and announced as a
// heading. Without a colour of its own it draws the theme's on-surface colour at
// `opacity`.
class SeriesHeaderTitle : public QWidget {
    Q_OBJECT
public:
    explicit SeriesHeaderTitle(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double pixelSize() const { return pixelSize_; }
    void setPixelSize(double pixelSize);
    int weight() const { return weight_; }
    void setWeight(int weight);
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);
    std::optional<QRgb> color() const { return color_; }
    void setColor(std::optional<QRgb> color);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // The colour drawn: the own colour, else the theme's on-surface colour, at opacity().
    QRgb resolvedColor() const;
    QFont titleFont() const;
    // The lines drawn at the current width (the last one elided).
    QStringList lines() const;
    int lineCount() const { return int(lines().size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;

    QString text_;
    double pixelSize_ = 17;
    int weight_ = 600;
    int maxLines_ = 1;
    std::optional<QRgb> color_;
    double opacity_ = 1;
};

// The drag handle at the top of a kit sheet: a bar 38 by 4 in 0xFFD8DDDA, fully
// rounded, centred, with 10 pixels above it and 8 below (object name
// "series-sheet-handle").
class SeriesSheetHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 38;
    static constexpr int kBarHeight = 4;
    static constexpr int kSpaceAbove = 10;
    static constexpr int kSpaceBelow = 8;
    static constexpr QRgb kColor = 0xFFD8DDDA;

    explicit SeriesSheetHandle(QWidget* parent = nullptr);

    // The bar inside the widget.
    QRectF barRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The kit's sheet header: the handle when asked for, then, when there is a title, a row
// with 8 pixels of side padding: 48 high with 52 pixels each side of the title when
// there are no controls, else 72 high with 72 pixels each side. A title label given as
// a SeriesHeaderTitle is set at 17 pixels, weight 600, in on-surface at alpha 0.72. The
// leading control sits at the row's left edge, the trailing one at its right edge,
// both vertically centred. The widgets given become children of the header.
class SeriesSheetHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 8;
    static constexpr int kPlainRowHeight = 48;
    static constexpr int kPlainTitlePadding = 52;
    static constexpr int kControlRowHeight = 72;
    static constexpr int kControlTitlePadding = 72;

    explicit SeriesSheetHeader(QWidget* title = nullptr, QWidget* leading = nullptr, QWidget* trailing = nullptr,
                               bool showHandle = false, QWidget* parent = nullptr);
    // A header with a SeriesHeaderTitle of the text.
    static SeriesSheetHeader* withTitle(const QString& title, QWidget* leading = nullptr, QWidget* trailing = nullptr,
                                        bool showHandle = false, QWidget* parent = nullptr);

    QWidget* title() const { return title_; }
    QWidget* leading() const { return leading_; }
    QWidget* trailing() const { return trailing_; }
    SeriesSheetHandle* handle() const { return handle_; }
    bool showsHandle() const { return handle_ != nullptr; }

    // The title row inside the header (empty without a title).
    QRect rowRect() const;
    int rowHeight() const;
    int titlePadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> title_;
    QPointer<QWidget> leading_;
    QPointer<QWidget> trailing_;
    SeriesSheetHandle* handle_ = nullptr;
};

}  // namespace series
