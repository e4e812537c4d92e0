#pragma once

// The pen dock's settings cards: the card of a saved pen (its sample, size, sensitivity,
// opacity, wave spacing, pattern tiles, colour buttons, saved colours and delete button),
// the add-pen card (one button per pen kind), the eraser card (width, return to the pen)
// and the colour palette that an open pen's card swaps to. Every control writes through
// the dock's operations; the card only shows the dock's state and refreshes its values
// when the dock rebuilds.

#include "model/LineStyle.h"
#include "model/PenKind.h"

#include <QAbstractButton>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace notes {

class NotesAppearance;
class PenDock;

// The sample stroke of a pen: one full wave across the box, painted by the ink engine in
// the pen's look (width x 0.18 for markers and covers, x 0.8 otherwise; fountain pens and
// brushes swell towards the middle).
class PenSample : public QWidget {
    Q_OBJECT
public:
    PenSample(PenKind kind, const LineStyle& pattern, quint32 color, double width, QWidget* parent = nullptr);
    void set(PenKind kind, const LineStyle& pattern, quint32 color, double width);
    static void paintSample(QPainter& painter, const QRectF& box, PenKind kind, const LineStyle& pattern, quint32 color,
                            double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PenKind kind_;
    LineStyle pattern_;
    quint32 color_;
    double width_;
};

// The title row of the add-pen and eraser cards: 48 tall, the title centred.
class PenBubbleHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    explicit PenBubbleHeader(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    void setTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// The card's content: a scrolling column with 16 px of room below its last control, under
// the card theme (dark or light by the dock's backdrop).
class PenSettingsCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kThinner = QStringLiteral("細くする");
    static inline const QString kThicker = QStringLiteral("太くする");
    static inline const QString kEyedropper = QStringLiteral("スポイト");
    static inline const QString kPalette = QStringLiteral("カラーパレット");
    static inline const QString kDelete = QStringLiteral("このペンを削除");
    static inline const QString kAddTitle = QStringLiteral("ペンを追加");
    static inline const QString kEraserTitle = QStringLiteral("消しゴム");
    static inline const QString kEraserReturn = QStringLiteral("離したらペンに戻る");
    static inline const QString kEraserReturnHint = QStringLiteral("消しゴムを用紙で使い、離したときに切り替えます");
    static inline const QString kReturnPen = QStringLiteral("戻るペン");
    static constexpr int kSideMargin = 16;

    // The pattern tiles of a pen card: value and label. The wave tile carries the pen's
    // own spacing while the pen draws waves.
    struct PatternTile {
        LineStyle pattern;
        QString label;
    };
    static QList<PatternTile> patternTiles(const LineStyle& penPattern);

    PenSettingsCard(PenDock* dock, bool dark, QWidget* parent = nullptr);

    // The height the card wants for its width (its whole column plus 16).
    int preferredHeight(int width) const;
    // Takes the dock's values again (labels, sliders, selection marks).
    void refresh();

    QWidget* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPenCard(const QString& id);
    void buildAddCard();
    void buildEraserCard();
    void buildPalette(const QString& id);
    void addSpace(int height);

    PenDock* dock_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QList<std::function<void()>> refreshers_;
};

// The laser pointer's settings card: colour, opacity, width and pressure sensitivity with a
// sample stroke, the eyedropper, the palette and the saved colours. It keeps its own
// copies of the values and hands all three to onChange after every change.
class LaserSettingsCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("レーザーポインター");

    struct Inputs {
        quint32 color = 0xFFFF1744;
        double width = 4;
        double sensitivity = 0;
        std::function<void(quint32 color, double width, double sensitivity)> onChange;
        // Picks a colour on the page; the card takes it when one came back.
        std::function<QFuture<std::optional<quint32>>()> onEyedropper;
        // The preferences; none: the process's store.
        NotesAppearance* store = nullptr;
    };

    explicit LaserSettingsCard(Inputs inputs, QWidget* parent = nullptr);

    quint32 color() const { return color_; }
    double width() const { return width_; }
    double sensitivity() const { return sensitivity_; }
    bool paletteOpen() const { return paletteOpen_; }

    // Every control goes through apply: the change, then onChange with the values.
    void apply(const std::function<void()>& mutation);
    void setWidth(double width);
    void setOpacity(double opacity);
    void chooseColor(quint32 color);
    void openPalette(bool open);
    void eyedropper();
    void setEyedropper(std::function<QFuture<std::optional<quint32>>()> pick) { inputs_.onEyedropper = std::move(pick); }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();

    Inputs inputs_;
    NotesAppearance* store_;
    quint32 color_;
    double width_;
    double sensitivity_;
    bool paletteOpen_ = false;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QList<std::function<void()>> refreshers_;
};

// The laser's sample stroke: an S curve across the box, its glow then its core.
void paintLaserSample(QPainter& painter, const QRectF& box, quint32 color, double width);

}  // namespace notes
