// The pen dock's settings cards and the dock's operations behind their controls.

#include "editor/PenDockCards.h"

#include "editor/EditorTools.h"
#include "editor/PenDock.h"
#include "editor/PenNib.h"

#include "design/NotesHapticSlider.h"
#include "design/NotesIcon.h"
#include "design/NotesPalette.h"
#include "design/NotesSwitchRow.h"
#include "engine/Async.h"
#include "ink/PenStroke.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/glass/BoxBlur.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace notes {

namespace {

// The kind a pen's sample and tiles are drawn in.
PenKind drawnKind(const SavedPen& pen) { return pen.penKind().value_or(PenKind::pen); }

// Lays out a child whose height follows its width (the saved colours, the palette) in a
// box layout, which asks the holder; `preferred` is the width of its size hint.
template <class Child>
class WidthFittedHolder : public QWidget {
public:
    // Taking over as parent also makes the holder responsible for deleting the child.
    WidthFittedHolder(Child* child, int preferred, QWidget* parent)
        : QWidget(parent), child_(child), preferred_(preferred) {
        child->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return child_->heightForWidth(w); }
    // The hint pairs the preferred width with the child's height at that same width, so a parent
    // that just adds up size hints gets a height that matches a real arrangement of the child.
    QSize sizeHint() const override { return QSize(preferred_, child_->heightForWidth(preferred_)); }

protected:
    // The child is in no layout, so without this it would keep its old size when the holder is
    // resized.
    void resizeEvent(QResizeEvent*) override { child_->setGeometry(rect()); }

private:
    Child* child_;
    int preferred_;
};

// Reads the theme in force at the widget. Inside the pen card that is the one the card installs,
// so painted text and glyphs come out pure white or pure black.
QRgb foreground(const QWidget* w) { return series::SeriesTheme::of(w).colorScheme.onSurface; }
QRgb primary(const QWidget* w) { return series::SeriesTheme::of(w).colorScheme.primary; }

// Weights are on Qt's 100 to 900 scale, so 500 is medium and 600 is demi-bold. The label lets
// mouse events through, so a press or drag that begins on the text reaches the widget beneath.
QLabel* text(const QString& value, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A compact round button with a painted glyph.
class GlyphButton : public QAbstractButton {
public:
    enum class Glyph { minus, plus, eyedropper, palette };
    GlyphButton(Glyph glyph, const QString& tip, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = QColor::fromRgba(foreground(this));
        // The pressed state is a faint disc in the foreground colour, which therefore shows on
        // both the dark and the light card.
        if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(fg.red(), fg.green(), fg.blue(), 30));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        const QPointF c = QRectF(rect()).center();
        p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (glyph_) {
        case Glyph::minus:
        case Glyph::plus:
            p.drawEllipse(c, 9, 9);
            p.drawLine(c - QPointF(4.5, 0), c + QPointF(4.5, 0));
            // The plus shares the ring and horizontal bar of the minus and adds the vertical bar.
            if (glyph_ == Glyph::plus)
                p.drawLine(c - QPointF(0, 4.5), c + QPointF(0, 4.5));
            break;
        case Glyph::eyedropper: {
            // A pipette leaning to the lower left, its bulb at the top right.
            p.save();
            // The pipette is drawn upright around the origin and turned as a whole. Qt's y axis
            // points down, so a rotation of 45 degrees is clockwise and moves the upper end to the
            // right.
            p.translate(c);
            p.rotate(45);
            p.drawRoundedRect(QRectF(-2.5, -4, 5, 12), 1.5, 1.5);
            p.drawLine(QPointF(0, 8), QPointF(0, 11));
            p.setBrush(fg);
            p.drawRoundedRect(QRectF(-4, -10, 8, 5), 2, 2);
            p.restore();
            break;
        }
        case Glyph::palette: {
            // Rendered at the screen's pixel ratio and then drawn into a box of 22 logical pixels,
            // which keeps the icon sharp on dense screens.
            const QImage icon = NotesIcon::render(QStringLiteral("palette"), 22, fg.rgba(), false, devicePixelRatioF());
            p.drawImage(QRectF(c.x() - 11, c.y() - 11, 22, 22), icon);
            break;
        }
        }
    }

private:
    Glyph glyph_;
};

// A label on the left and a value on the right.
class ValueRow : public QWidget {
public:
    ValueRow(const QString& label, QWidget* parent) : QWidget(parent), label_(label) { setFixedHeight(40); }
    void setValue(const QString& value) {
        // Refreshing the card calls this for values that have not changed too, and the comparison
        // saves those repaints.
        if (value != value_) {
            value_ = value;
            setAccessibleDescription(value);
            update();
        }
    }
    QString value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont font = p.font();
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(QColor::fromRgba(foreground(this)));
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, label_);
        p.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, value_);
    }

private:
    QString label_;
    QString value_;
};

// One pattern tile of the pen card.
class PatternTileButton : public QAbstractButton {
public:
    PatternTileButton(PenKind kind, const PenSettingsCard::PatternTile& tile, QWidget* parent)
        : QAbstractButton(parent), kind_(kind), tile_(tile) {
        // The wave tile has one fixed object name, because its pattern can carry the pen's own
        // spacing. The other tiles take their names from the pattern.
        setObjectName(QStringLiteral("pen-pattern-") + (tile.pattern.mode == LineMode::wave ? QStringLiteral("wave")
                                                                                             : lineStyleName(tile.pattern)));
        setToolTip(tile.label);
        setAccessibleName(tile.label);
        setCheckable(true);
        setFixedHeight(38);
        setCursor(Qt::PointingHandCursor);
    }
    // Stores the pattern without repainting. The card's refresher sets the checked state
    // afterwards and then asks for the update.
    void setTile(const PenSettingsCard::PatternTile& tile) { tile_ = tile; }
    const PenSettingsCard::PatternTile& tile() const { return tile_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(isChecked() ? primary(this) : 0xFFAAB4BF), isChecked() ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        // A wave tile shows the usual spacing whatever the pen's.
        const LineStyle sample = tile_.pattern.mode == LineMode::wave ? LineStyle{.mode = LineMode::wave} : tile_.pattern;
        PenSample::paintSample(p, QRectF(rect()), kind_, sample, foreground(this), 3);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A checked tile stays checked: the tap sets the pattern again.
        QAbstractButton::mousePressEvent(event);
    }
    // A checkable button would switch its own mark on a click. With this empty the click is still
    // reported, but the mark is set by the card's refresher from the pen's actual pattern, so two
    // tiles cannot end up checked.
    void nextCheckState() override {}

private:
    PenKind kind_;
    PenSettingsCard::PatternTile tile_;
};

// One button of the add-pen card: the kind's nib and label.
class KindButton : public QAbstractButton {
public:
    KindButton(DockEntryKind kind, quint32 color, QWidget* parent) : QAbstractButton(parent), kind_(kind), color_(color) {
        setObjectName(QStringLiteral("add-pen-") + dockEntryName(kind));
        setAccessibleName(SavedPen::label(kind));
        setFixedSize(96, 96);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = QColor::fromRgba(foreground(this));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(fg.red(), fg.green(), fg.blue(), isDown() ? 40 : 16));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        // Centres nib, gap and label as one block: 48 + 6 + 14 = 68, which leaves 14 above and
        // below in a button of 96. The nib covers 14 to 62 and the label 68 to 82.
        const double top = (96 - 48 - 6 - 14) / 2.0;
        paintPenNib(p, QRectF(36, top, 24, 48), kind_, color_);
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(fg);
        p.drawText(QRectF(0, top + 54, 96, 14), Qt::AlignCenter, SavedPen::label(kind_));
    }

private:
    DockEntryKind kind_;
    quint32 color_;
};

// A pen row of the eraser card: radio mark, "label · width", colour dot.
class ReturnPenRow : public QAbstractButton {
public:
    // The row keeps its own copy of the pen, so its text and colour dot do not follow later edits.
    // That is why cardContentKey includes the pens' ids, widths and colours for the eraser card: a
    // change there builds new rows.
    ReturnPenRow(const SavedPen& pen, QWidget* parent) : QAbstractButton(parent), pen_(pen) {
        setObjectName(QStringLiteral("return-pen-") + pen.id);
        setText(SavedPen::label(pen.kind) + QStringLiteral(" · ") + QString::number(pen.width, 'f', 1));
        setAccessibleName(text());
        setCheckable(true);
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }
    QString penId() const { return pen_.id; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = QColor::fromRgba(foreground(this));
        const QColor mark = isChecked() ? QColor::fromRgba(primary(this)) : fg;
        p.setPen(QPen(mark, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, height() / 2.0), 9, 9);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            p.drawEllipse(QPointF(12, height() / 2.0), 5, 5);
        }
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(fg);
        // Leaves 32 pixels at each end, on the left for the radio mark and on the right for the
        // colour dot.
        p.drawText(QRectF(32, 0, width() - 64, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(pen_.color));
        p.drawEllipse(QPointF(width() - 14, height() / 2.0), 10, 10);
    }
    // Clicks do not move the mark. The eraser card's refresher checks the row that matches the
    // stored choice.
    void nextCheckState() override {}

private:
    SavedPen pen_;
};

// A red text button with the trash icon.
class DeleteButton : public QAbstractButton {
public:
    explicit DeleteButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("delete-pen"));
        setText(PenSettingsCard::kDelete);
        setAccessibleName(text());
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor red(0xFFD32F2F);
        QFont font = p.font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        const double tw = QFontMetricsF(font).horizontalAdvance(text());
        // Centres icon and text together, 30 being the icon's 24 plus a gap of 6. In a width of
        // 300 with text 70 wide, x is 100: the icon covers 100 to 124 and the text 130 to 200.
        const double x = (width() - tw - 30) / 2;
        p.drawImage(QRectF(x, height() / 2.0 - 12, 24, 24),
                    NotesIcon::render(QStringLiteral("trash"), 24, red.rgba(), false, devicePixelRatioF()));
        p.setPen(red);
        p.drawText(QRectF(x + 30, 0, tw + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

NotesHapticSlider* slider(double min, double max, double value, std::optional<double> step,
                          std::function<void(double)> onChanged, QWidget* parent) {
    NotesHapticSliderOptions options;
    options.minimum = min;
    options.maximum = max;
    // A stored value can lie outside the slider's range, so the start value is brought into it.
    // This needs min to be no larger than max.
    options.value = std::clamp(value, min, max);
    options.step = step;
    options.onChanged = std::move(onChanged);
    auto* s = new NotesHapticSlider(options, parent);
    s->setFixedHeight(NotesHapticSlider::kHeight);
    return s;
}

// Rounds to the nearest whole percent, so an opacity byte of 128, which is 0.502 of 255, reads
// 50%.
QString percent(double fraction) { return QString::number(std::lround(fraction * 100)) + QStringLiteral("%"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The sample stroke and the title row

PenSample::PenSample(PenKind kind, const LineStyle& pattern, quint32 color, double width, QWidget* parent)
    : QWidget(parent), kind_(kind), pattern_(pattern), color_(color), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PenSample::set(PenKind kind, const LineStyle& pattern, quint32 color, double width) {
    // Refreshes that change nothing visible stop here, since each repaint computes the whole
    // stroke again.
    if (kind == kind_ && pattern == pattern_ && color == color_ && width == width_)
        return;
    kind_ = kind;
    pattern_ = pattern;
    color_ = color;
    width_ = width;
    update();
}

void PenSample::paintSample(QPainter& painter, const QRectF& box, PenKind pen, const LineStyle& pattern, quint32 color,
                            double width) {
    std::vector<QPointF> points;
    std::vector<double> pressures;
    // These two kinds show their response to pressure: it rises from 0.5 at the ends to 1.2 in the
    // middle. The other kinds are drawn at an even 1.0.
    const bool swells = pen == PenKind::fountain || pen == PenKind::brush;
    // 81 points trace one full sine period, with 10 pixels kept free at each end. In a box 300
    // wide and 64 high, i = 20 gives x = 80 and y = 32 + 11.52 = 43.52, since the swing is 0.18 of
    // the height.
    for (int i = 0; i <= 80; ++i) {
        const double x = box.left() + 10 + (box.width() - 20) * i / 80.0;
        const double y = box.top() + box.height() / 2 + 0.18 * box.height() * std::sin(2 * std::numbers::pi * i / 80.0);
        points.emplace_back(x, y);
        pressures.push_back(swells ? 0.5 + 0.7 * std::sin(std::numbers::pi * i / 80.0) : 1.0);
    }
    // Marker and cover strokes are scaled down much further so that they fit the small box: a
    // width of 30 is drawn 5.4 wide, while a width of 3 in another kind is drawn 2.4 wide.
    const double w = width * ((pen == PenKind::marker || pen == PenKind::cover) ? 0.18 : 0.8);
    PenStrokeOptions options;
    options.line = pattern;
    options.pressures = pressures;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPenStroke(painter, points, QColor::fromRgba(color), w, pen, options);
    painter.restore();
}

void PenSample::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSample(painter, QRectF(rect()), kind_, pattern_, color_, width_);
}

PenBubbleHeader::PenBubbleHeader(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setFixedHeight(kHeight);
    setAccessibleName(title);
}

void PenBubbleHeader::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

void PenBubbleHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = p.font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(QColor::fromRgba(foreground(this)));
    p.drawText(QRectF(rect()), Qt::AlignCenter, title_);
}

// ---------------------------------------------------------------------------------------
// The card

QList<PenSettingsCard::PatternTile> PenSettingsCard::patternTiles(const LineStyle& penPattern) {
    // The wave tile carries the pen's own style when the pen already draws waves. Tapping the tile
    // then keeps the chosen spacing, and the refresher's equality test marks it as checked. For
    // other pens it offers the default wave.
    return {{LineStyle{.mode = LineMode::solid}, QStringLiteral("実線")},
            {LineStyle{.mode = LineMode::fine}, QStringLiteral("細かい点線")},
            {LineStyle{.mode = LineMode::coarse}, QStringLiteral("粗い点線")},
            {penPattern.mode == LineMode::wave ? penPattern : LineStyle{.mode = LineMode::wave}, QStringLiteral("波線")}};
}

PenSettingsCard::PenSettingsCard(PenDock* dock, bool dark, QWidget* parent) : QWidget(parent), dock_(dock) {
    setObjectName(QStringLiteral("pen-settings-content"));
    // The card theme: the application's theme for the backdrop's brightness, on a black or
    // white surface with white or black foregrounds.
    series::Theme theme = NotesAppearance::theme(dark ? series::Brightness::Dark : series::Brightness::Light);
    theme.colorScheme.surface = dark ? 0xFF000000 : 0xFFFFFFFF;
    theme.colorScheme.onSurface = dark ? 0xFFFFFFFF : 0xFF000000;
    theme.colorScheme.onSurfaceVariant = theme.colorScheme.onSurface;
    // Must happen before the content is built and painted, since the painted controls look up
    // their colours through SeriesTheme.
    series::SeriesTheme::install(this, theme);
    // Plain labels take their colour from the Qt palette and not from the installed theme, so the
    // same foreground is set there too.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.colorScheme.onSurface));
    palette.setColor(QPalette::Text, QColor::fromRgba(theme.colorScheme.onSurface));
    setPalette(palette);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // The scroll area, its viewport and the column all leave their backgrounds unfilled, so that
    // what the card sits on shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(kSideMargin, 0, kSideMargin, 16);
    layout_->setSpacing(0);
    scroll_->setWidget(column_);

    // The content is chosen once, here. The dock makes a new card when its content key changes,
    // and in between it calls refresh. An open id that is neither a pen nor "add" leads to the
    // eraser card.
    const std::optional<QString> open = dock_->openId();
    const bool isPen = open && std::any_of(dock_->pens().begin(), dock_->pens().end(),
                                           [&](const SavedPen& p) { return p.id == *open; });
    if (isPen && dock_->paletteOpen())
        buildPalette(*open);
    else if (isPen)
        buildPenCard(*open);
    else if (open && *open == u"add")
        buildAddCard();
    else
        buildEraserCard();
    // Takes up spare height at the bottom, so that the rows stay together at the top when the card
    // is taller than its content.
    layout_->addStretch(1);
    // Several texts are created empty and get their first values from this call.
    refresh();
}

// The width plays no part: the column's hint uses the heights its holders report for their own
// preferred widths.
int PenSettingsCard::preferredHeight(int width) const {
    (void)width;
    return column_->sizeHint().height();
}

void PenSettingsCard::resizeEvent(QResizeEvent*) { scroll_->setGeometry(rect()); }

void PenSettingsCard::refresh() {
    for (const auto& refresher : refreshers_)
        refresher();
}

void PenSettingsCard::addSpace(int height) { layout_->addSpacing(height); }

void PenSettingsCard::buildPenCard(const QString& id) {
    QPointer<PenDock> dock(dock_);
    // Looks the pen up by id on each call. A pointer kept between calls could dangle, because the
    // dock replaces its list when stored pens arrive and shifts it when pens are added or deleted.
    auto pen = [dock, id]() -> const SavedPen* {
        if (!dock)
            return nullptr;
        for (const SavedPen& p : dock->pens())
            if (p.id == id)
                return &p;
        return nullptr;
    };
    // Requires the pen to exist, which the constructor has checked before coming here. This copy
    // sets up the controls; later values come through the refresher.
    const SavedPen start = *pen();
    // The controls edit the pen through PenDock::change, so an edit is laid out, handed to the
    // editor and saved in one way.
    auto change = [dock, id](const std::function<void(SavedPen&)>& edit) {
        if (dock)
            dock->change(id, edit);
    };

    auto* title = new PenBubbleHeader(SavedPen::label(start.kind), column_);
    layout_->addWidget(title);
    auto* sample = new PenSample(drawnKind(start), start.lineStyle(), start.color, start.width, column_);
    sample->setObjectName(QStringLiteral("pen-sample"));
    sample->setFixedHeight(64);
    layout_->addWidget(sample);

    // Size: buttons of 0.1 and the slider, within 1..the kind's largest width.
    auto* sizeRow = new QWidget(column_);
    sizeRow->setFixedHeight(40);
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(text(QStringLiteral("サイズ"), 14, 500, sizeRow), 1);
    auto* thinner = new GlyphButton(GlyphButton::Glyph::minus, kThinner, sizeRow);
    thinner->setObjectName(QStringLiteral("pen-thinner"));
    auto* widthText = text(QString(), 14, 600, sizeRow);
    widthText->setObjectName(QStringLiteral("pen-width-value"));
    widthText->setAlignment(Qt::AlignCenter);
    widthText->setMinimumWidth(40);
    auto* thicker = new GlyphButton(GlyphButton::Glyph::plus, kThicker, sizeRow);
    thicker->setObjectName(QStringLiteral("pen-thicker"));
    sizeLayout->addWidget(thinner);
    sizeLayout->addWidget(widthText);
    sizeLayout->addWidget(thicker);
    layout_->addWidget(sizeRow);
    auto step = [change](double delta) {
        change([delta](SavedPen& p) {
            // Rounds to a tenth after stepping, since the slider can leave any fraction. From 3.14
            // a step down gives 3.04 and then 3.0. The clamp after it keeps the result between 1
            // and the kind's limit.
            const double next = std::round((p.width + delta) * 10) / 10;
            p.width = std::clamp(next, 1.0, p.maxWidth());
        });
    };
    connect(thinner, &QAbstractButton::clicked, this, [step] { step(-0.1); });
    connect(thicker, &QAbstractButton::clicked, this, [step] { step(0.1); });
    auto* size = slider(1, start.maxWidth(), start.width, std::nullopt,
                        [change](double v) { change([v](SavedPen& p) { p.width = v; }); }, column_);
    size->setObjectName(QStringLiteral("pen-width-slider"));
    layout_->addWidget(size);

    auto* sensitivityRow = new ValueRow(QStringLiteral("感度"), column_);
    sensitivityRow->setObjectName(QStringLiteral("pen-sensitivity-value"));
    layout_->addWidget(sensitivityRow);
    auto* sensitivity = slider(0, 1, start.sensitivity, std::nullopt,
                               [change](double v) { change([v](SavedPen& p) { p.sensitivity = v; }); }, column_);
    sensitivity->setObjectName(QStringLiteral("pen-sensitivity-slider"));
    layout_->addWidget(sensitivity);

    auto* opacityRow = new ValueRow(QStringLiteral("濃度"), column_);
    opacityRow->setObjectName(QStringLiteral("pen-opacity-value"));
    layout_->addWidget(opacityRow);
    auto* opacity = slider(0.1, 1, qAlpha(start.color) / 255.0, std::nullopt,
                           [change](double v) {
                               change([v](SavedPen& p) {
                                   // Replaces the top byte and leaves red, green and blue alone. A
                                   // slider value of 0.5 gives 127.5, rounded to 128 or 0x80. The
                                   // slider's lowest value of 0.1 gives 26, so a pen cannot be
                                   // made invisible here.
                                   p.color = (p.color & 0x00FFFFFFu) | (quint32(std::lround(v * 255)) << 24);
                               });
                           },
                           column_);
    opacity->setObjectName(QStringLiteral("pen-opacity-slider"));
    layout_->addWidget(opacity);
    addSpace(14);

    // This row exists only if the pen drew waves when the card was built. The content key records
    // whether it does, so choosing or leaving the wave tile replaces the card.
    if (start.lineStyle().mode == LineMode::wave) {
        auto* waveLabel = text(QStringLiteral("波の間隔"), 14, 500, column_);
        waveLabel->setFixedHeight(28);
        layout_->addWidget(waveLabel);
        auto* wave = slider(8, 100, start.lineStyle().waveLength, 1.0,
                            [change](double v) {
                                change([v](SavedPen& p) { p.setLineStyle(waveLineStyle(v)); });
                            },
                            column_);
        wave->setObjectName(QStringLiteral("pen-wave-slider"));
        layout_->addWidget(wave);
        // Registered separately because the slider exists only in this branch.
        refreshers_.append([wave, pen] {
            if (const SavedPen* p = pen())
                wave->setValue(p->lineStyle().waveLength);
        });
    }

    // The pattern tiles, two per row.
    auto* tiles = new QWidget(column_);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QList<PatternTile> tileList = patternTiles(start.lineStyle());
    QList<PatternTileButton*> tileButtons;
    for (int i = 0; i < tileList.size(); ++i) {
        auto* tile = new PatternTileButton(drawnKind(start), tileList[i], tiles);
        // Fills the grid row by row: tiles 0 and 1 go in the first row, 2 and 3 in the second.
        grid->addWidget(tile, i / 2, i % 2);
        tileButtons.append(tile);
        connect(tile, &QAbstractButton::clicked, this, [change, tile] {
            // Read from the tile at the time of the click, because refreshes replace the wave
            // tile's pattern as the spacing changes. A value captured at build time would bring
            // back an old spacing.
            const LineStyle pattern = tile->tile().pattern;
            change([pattern](SavedPen& p) { p.setLineStyle(pattern); });
        });
    }
    layout_->addWidget(tiles);
    addSpace(12);

    // Colour: eyedropper and palette.
    auto* colorRow = new QWidget(column_);
    colorRow->setFixedHeight(44);
    auto* colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(text(QStringLiteral("色"), 14, 500, colorRow), 1);
    auto* dropper = new GlyphButton(GlyphButton::Glyph::eyedropper, kEyedropper, colorRow);
    dropper->setObjectName(QStringLiteral("pen-eyedropper"));
    auto* paletteButton = new GlyphButton(GlyphButton::Glyph::palette, kPalette, colorRow);
    paletteButton->setObjectName(QStringLiteral("pen-palette"));
    colorLayout->addWidget(dropper);
    colorLayout->addWidget(paletteButton);
    layout_->addWidget(colorRow);
    connect(dropper, &QAbstractButton::clicked, this, [dock, id] {
        if (dock)
            dock->sampleColor(id);
    });
    connect(paletteButton, &QAbstractButton::clicked, this, [dock] {
        if (dock)
            dock->palette();
    });
    addSpace(12);

    auto* saved = new SavedColorGrid(column_);
    saved->setColors(dock_->settings().paletteColors);
    saved->onSelected = [change](quint32 c) { change([c](SavedPen& p) { p.setHue(c); }); };
    saved->onReordered = [dock](const QList<quint32>& colors) {
        if (dock)
            dock->setPaletteColors(colors);
    };
    auto* holder = new WidthFittedHolder<SavedColorGrid>(saved, 300, column_);
    layout_->addWidget(holder);

    // Offered under the same condition as in deletePen, which keeps the last pen. The content key
    // includes this condition, so the button appears or goes when the count crosses two.
    if (dock_->pens().size() >= 2) {
        auto* remove = new DeleteButton(column_);
        layout_->addWidget(remove);
        connect(remove, &QAbstractButton::clicked, this, [dock, id] {
            if (dock)
                dock->deletePen(id);
        });
    }

    // Captures plain pointers to widgets that live in this card's column. The pen, however, can be
    // gone while the card is still there, for instance after a deletion, so a failed lookup ends
    // the refresh.
    refreshers_.append([=] {
        const SavedPen* p = pen();
        if (!p)
            return;
        title->setTitle(SavedPen::label(p->kind));
        sample->set(drawnKind(*p), p->lineStyle(), p->color, p->width);
        widthText->setText(QString::number(p->width, 'f', 1));
        size->setValue(std::clamp(p->width, 1.0, p->maxWidth()));
        sensitivityRow->setValue(percent(p->sensitivity));
        sensitivity->setValue(p->sensitivity);
        opacityRow->setValue(percent(qAlpha(p->color) / 255.0));
        // The row above shows the true percentage, while the slider is held within its range. A
        // pen with an alpha of 0 reads 0% with the slider at 0.1.
        opacity->setValue(std::clamp(qAlpha(p->color) / 255.0, 0.1, 1.0));
        const QList<PatternTile> current = patternTiles(p->lineStyle());
        // patternTiles returns the same four modes in the same order for every pen, so the new
        // list matches the buttons by index.
        for (int i = 0; i < tileButtons.size(); ++i) {
            tileButtons[i]->setTile(current[i]);
            tileButtons[i]->setChecked(current[i].pattern == p->lineStyle());
            tileButtons[i]->update();
        }
        if (dock)
            saved->setColors(dock->settings().paletteColors);
        saved->setSelected(p->color);
        // The number of saved colours can change the grid's height, so the layout is told to ask
        // the holder again.
        holder->updateGeometry();
    });
}

void PenSettingsCard::buildPalette(const QString& id) {
    QPointer<PenDock> dock(dock_);
    const SavedPen* pen = nullptr;
    for (const SavedPen& p : dock_->pens())
        if (p.id == id)
            pen = &p;
    NotesPaletteOptions options;
    options.showHeader = true;
    // Opaque black is the starting colour if the pen is not found.
    options.color = pen ? pen->color : 0xFF000000;
    options.colors = dock_->settings().paletteColors;
    options.onChanged = [dock, id](quint32 c) {
        if (dock)
            dock->change(id, [c](SavedPen& p) { p.setHue(c); });
    };
    options.onColorsChanged = [dock](const QList<quint32>& colors) {
        if (dock)
            dock->setPaletteColors(colors);
    };
    // Confirming leads to the replacement of the content that holds this palette. The zero timer
    // lets the palette finish its own callback first, and the guard is tested again because the
    // dock may be gone by then.
    options.onConfirm = [dock] {
        if (dock)
            QTimer::singleShot(0, dock, [dock] {
                if (dock)
                    dock->closePalette();
            });
    };
    auto* palette = new NotesPalette(options, column_);
    auto* holder = new WidthFittedHolder<NotesPalette>(palette, 308, column_);
    holder->setMinimumHeight(palette->heightForWidth(308));
    layout_->addWidget(holder);
    connect(palette->grid(), &QWidget::destroyed, holder, [] {});
    // Uses the holder's real width once it is known. Before the first layout the width may be 0,
    // and max keeps the question to the palette at 1 or more.
    refreshers_.append([holder, palette] { holder->setMinimumHeight(palette->heightForWidth(std::max(1, holder->width()))); });
}

void PenSettingsCard::buildAddCard() {
    QPointer<PenDock> dock(dock_);
    layout_->addWidget(new PenBubbleHeader(kAddTitle, column_));
    auto* kinds = new QWidget(column_);
    auto* flow = new QGridLayout(kinds);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    const QList<DockEntryKind> all = SavedPen::kinds();
    // As many buttons per row as the card's width holds (three in the widest card).
    const int perRow = 3;
    for (int i = 0; i < all.size(); ++i) {
        auto* button = new KindButton(all[i], dock_->fields().penColor, kinds);
        // Row and column follow from the index: with three per row, index 4 goes to row 1, column
        // 1, both counted from 0.
        flow->addWidget(button, i / perRow, i % perRow, Qt::AlignCenter);
        const DockEntryKind kind = all[i];
        connect(button, &QAbstractButton::clicked, this, [dock, kind] {
            if (dock)
                QTimer::singleShot(0, dock, [dock, kind] {
                    if (dock)
                        dock->addPen(kind);
                });
        });
    }
    layout_->addWidget(kinds);
}

void PenSettingsCard::buildEraserCard() {
    QPointer<PenDock> dock(dock_);
    NotesAppearance& settings = dock_->settings();
    layout_->addWidget(new PenBubbleHeader(kEraserTitle, column_));
    auto* sizeText = text(QString(), 14, 500, column_);
    sizeText->setObjectName(QStringLiteral("eraser-width-value"));
    sizeText->setFixedHeight(28);
    layout_->addWidget(sizeText);
    auto* size = slider(1, 20, settings.eraserWidth, std::nullopt,
                        [dock](double v) {
                            if (dock)
                                dock->setEraserWidth(v);
                        },
                        column_);
    size->setObjectName(QStringLiteral("eraser-width-slider"));
    layout_->addWidget(size);
    // Switching changes the content key, because the pen rows below exist only while the return is
    // on. The timer keeps the card from being replaced while the switch is still inside its own
    // callback.
    auto* returns = new NotesSwitchRow(kEraserReturn, settings.eraserReturn,
                                       [dock](bool on) {
                                           if (dock)
                                               QTimer::singleShot(0, dock, [dock, on] {
                                                   if (dock)
                                                       dock->setEraserReturn(on);
                                               });
                                       },
                                       column_);
    returns->setObjectName(QStringLiteral("eraser-return"));
    returns->setSubtitle(kEraserReturnHint);
    layout_->addWidget(returns);
    QList<ReturnPenRow*> rows;
    if (settings.eraserReturn) {
        auto* label = text(kReturnPen, 13, 600, column_);
        label->setFixedHeight(28);
        layout_->addWidget(label);
        // One row per pen in the dock's own list order. The click handler keeps just the id, since
        // the loop's pen is a reference into a list that can change.
        for (const SavedPen& pen : dock_->pens()) {
            auto* row = new ReturnPenRow(pen, column_);
            layout_->addWidget(row);
            rows.append(row);
            const QString id = pen.id;
            connect(row, &QAbstractButton::clicked, this, [dock, id] {
                if (dock)
                    dock->setEraserReturnPen(id);
            });
        }
    }
    refreshers_.append([dock, sizeText, size, returns, rows] {
        if (!dock)
            return;
        const NotesAppearance& s = dock->settings();
        sizeText->setText(QStringLiteral("サイズ ") + QString::number(s.eraserWidth, 'f', 1));
        size->setValue(s.eraserWidth);
        returns->setOn(s.eraserReturn);
        // Until a return pen has been chosen, the row of the current pen is marked, without
        // storing that as a choice.
        const QString marked = s.eraserReturnPen.value_or(dock->currentId());
        for (ReturnPenRow* row : rows)
            row->setChecked(row->penId() == marked);
    });
}

// ---------------------------------------------------------------------------------------
// The dock's operations behind the cards

QString PenDock::cardContentKey() const {
    if (!openId_)
        return {};
    QString key = *openId_ + (paletteOpen_ ? QStringLiteral("|palette") : QString());
    for (const SavedPen& p : pens_)
        if (p.id == *openId_)
            key += QStringLiteral("|%1|%2").arg(p.lineStyle().mode == LineMode::wave).arg(int(p.kind));
    // These two decide whether the delete button and the return pen rows exist.
    key += QStringLiteral("|%1|%2").arg(pens_.size() >= 2).arg(settings_->eraserReturn);
    if (*openId_ == u"eraser")
        for (const SavedPen& p : pens_)
            key += u'|' + p.id + QString::number(p.width) + QString::number(p.color);
    // The kind buttons take the editor's colour when they are made and have no refresher, so a new
    // colour needs a new card.
    if (*openId_ == u"add")
        key += QString::number(fields_.penColor);
    return key;
}

// Has three outcomes: with no open id the content is removed, with an unchanged key it is
// refreshed in place, and with a new key it is replaced.
void PenDock::updateCardContent() {
    const QString key = cardContentKey();
    if (key.isEmpty()) {
        if (cardContent_) {
            cardContent_->deleteLater();
            cardContent_->hide();
            cardContent_ = nullptr;
            cardContentKey_.clear();
        }
        return;
    }
    if (cardContent_ && key == cardContentKey_) {
        // The cast relies on cardContent_ being the PenSettingsCard made at the end of this
        // method.
        static_cast<PenSettingsCard*>(cardContent_)->refresh();
        return;
    }
    if (cardContent_) {
        // Hidden now but deleted later, because the click that caused the change may still be
        // running in one of the old card's controls.
        cardContent_->hide();
        cardContent_->deleteLater();
    }
    cardContentKey_ = key;
    // cardBox_ must exist by now: it is the new content's parent and gives it its size.
    cardContent_ = new PenSettingsCard(this, series::SeriesTheme::darkBackdropOf(this), cardBox_);
    cardContent_->setGeometry(cardBox_->rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    cardContent_->show();
}

void PenDock::sampleColor(const QString& id) {
    if (!pen(id))
        return;
    // The card is closed first so that it does not cover the page during the pick.
    setState([&] {
        open(std::nullopt);
        paletteOpen_ = false;
    });
    // With no way to pick a colour the card is opened again straight away. open takes a new serial
    // and drops the pending close, so the close just begun does not finish over it.
    if (!fields_.onSampleColor) {
        setState([&] { open(id); });
        return;
    }
    QFuture<std::optional<quint32>> picked;
    // The future is filled inside notify, so fields the editor sends during the call are held
    // until it returns. The wait for the picked colour starts after that.
    notify([&] { picked = fields_.onSampleColor(); });
    engine::whenDone(picked, QPointer<PenDock>(this), [this, id](QFuture<std::optional<quint32>> done) {
        if (!mounted_)
            return;
        // A cancelled or failed pick has no result to read and is treated as no colour.
        const std::optional<quint32> color =
            done.isValid() && done.resultCount() > 0 ? done.result() : std::optional<quint32>();
        if (color) {
            // Saved colours are compared and stored opaque: 0x80112233 becomes 0xFF112233, so the
            // same colour picked at two opacities is listed once.
            const quint32 opaque = *color | 0xFF000000u;
            if (!settings_->paletteColors.contains(opaque))
                settings_->paletteColors.append(opaque);
            change(id, [opaque](SavedPen& p) { p.setHue(opaque); });
        }
        // The card returns whether or not a colour was picked.
        setState([&] { open(id); });
    });
}

void PenDock::addPen(DockEntryKind kind) {
    if (!SavedPen::kinds().contains(kind))
        return;
    // Stores the editor's latest values in the pen being left, while currentId_ still names it.
    syncCurrent();
    SavedPen added;
    added.id = dockEntryName(kind) + u'-' + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    // Two pens added within one millisecond still get different ids.
    while (pen(added.id))
        added.id += u'0';
    added.kind = kind;
    added.color = SavedPen::kDefaultColor;
    added.width = 3;
    added.pattern = QStringLiteral("solid");
    added.sensitivity = 1;
    setState([&] {
        // Finds the place after the last pen of this kind. With kinds A, B, A, C and a new A, the
        // loop sets 1 and then 3, so the pen goes between the second A and C. A kind not yet
        // present is appended at the end.
        qsizetype at = pens_.size();
        for (qsizetype i = 0; i < pens_.size(); ++i)
            if (pens_[i].kind == kind)
                at = i + 1;
        pens_.insert(at, added);
        currentId_ = added.id;
        open(added.id);
        paletteOpen_ = false;
    });
    if (fields_.onPenSelected)
        notify([&] { fields_.onPenSelected(added); });
    save();
    // The scroll is worked out on a later turn, when the new pen's slot can be looked up.
    revealPen(added.id);
    afterFrame([this] { rebuild(); });
}

void PenDock::deletePen(const QString& id) {
    if (pens_.size() < 2 || !pen(id))
        return;
    setState([&] {
        pens_.removeIf([&](const SavedPen& p) { return p.id == id; });
        // The stored return pen must not name a pen that no longer exists. Clearing it makes the
        // eraser card fall back to marking the current pen.
        if (settings_->eraserReturnPen && *settings_->eraserReturnPen == id)
            settings_->eraserReturnPen.reset();
        // The first remaining pen becomes current, whichever pen was deleted, and the editor is
        // told of it below. The size check at the top makes sure that one remains.
        currentId_ = pens_.first().id;
        open(std::nullopt);
    });
    if (fields_.onPenSelected) {
        const SavedPen first = pens_.first();
        notify([&] { fields_.onPenSelected(first); });
    }
    save();
}

void PenDock::setEraserWidth(double width) {
    // The same limits as the card's slider, applied here too for callers that do not go through
    // it.
    setState([&] { settings_->eraserWidth = std::clamp(width, 1.0, 20.0); });
    save();
    if (fields_.onEraserSelected) {
        // The callback carries just the mode, which has not changed. It is sent again so that the
        // editor has an occasion to take up the new width.
        const EraserMode mode = eraserMode_;
        notify([&] { fields_.onEraserSelected(mode); });
    }
}

void PenDock::setEraserReturn(bool on) {
    setState([&] { settings_->eraserReturn = on; });
    save();
}

void PenDock::setEraserReturnPen(const QString& id) {
    setState([&] { settings_->eraserReturnPen = id; });
    save();
}

void PenDock::closePalette() {
    setState([&] { paletteOpen_ = false; });
}

void PenDock::setPaletteColors(const QList<quint32>& colors) {
    setState([&] { settings_->paletteColors = colors; });
    save();
}

}  // namespace notes

// ---------------------------------------------------------------------------------------
// The laser's settings card

namespace notes {

void paintLaserSample(QPainter& painter, const QRectF& box, quint32 color, double width) {
    const double w = box.width();
    const double h = box.height();
    // An S-shaped curve that starts and ends at mid-height, 12 pixels in from the sides. In a box
    // of 300 by 64 it runs from (12, 32) to (288, 32), pulled up towards (90, 0) and then down
    // towards (195, 64).
    QPainterPath path(box.topLeft() + QPointF(12, h / 2));
    path.cubicTo(box.topLeft() + QPointF(0.3 * w, 0), box.topLeft() + QPointF(0.65 * w, h),
                 box.topLeft() + QPointF(w - 12, h / 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromRgba(color);
    // The glow: the curve 1.6 times as wide, blurred with a sigma of 0.55 times the width,
    // at 0.4 of the colour's opacity.
    const QRect area = box.toAlignedRect();
    // The glow needs an image with some area and a stroke with some width; otherwise just the line
    // is drawn.
    if (!area.isEmpty() && width > 0) {
        QImage glow(area.size(), QImage::Format_Alpha8);
        // A new QImage holds undefined pixels, so the mask has to be cleared before the curve is
        // drawn.
        glow.fill(0);
        {
            // This painter lives in its own block so that it has finished with the image before
            // the blur changes the pixels.
            QPainter mask(&glow);
            mask.setRenderHint(QPainter::Antialiasing);
            // The path is in the box's coordinates, while the image starts at 0, 0.
            mask.translate(-area.topLeft());
            mask.setPen(QPen(Qt::black, 1.6 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            mask.drawPath(path);
        }
        series::BoxBlur::blurInPlace(glow, 0.55 * width);
        QImage tinted(area.size(), QImage::Format_ARGB32_Premultiplied);
        // Turns the blurred coverage into the laser's colour. The format is premultiplied, so each
        // channel is scaled by the coverage: red 255 at coverage 128 is stored as 128 with an
        // alpha of 128.
        for (int y = 0; y < area.height(); ++y) {
            const uchar* in = glow.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            for (int x = 0; x < area.width(); ++x)
                out[x] = qRgba(base.red() * in[x] / 255, base.green() * in[x] / 255, base.blue() * in[x] / 255, in[x]);
        }
        painter.save();
        // The colour's own alpha is not in the tinted pixels and comes in here. An alpha of 128
        // gives 0.502 * 0.4, about 0.2, multiplied by the opacity the painter already had.
        painter.setOpacity(painter.opacity() * base.alphaF() * 0.4);
        painter.drawImage(area.topLeft(), tinted);
        painter.restore();
    }
    // The line itself goes on top of the glow, in the colour with its own alpha.
    painter.setPen(QPen(base, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

namespace {

class LaserSample : public QWidget {
public:
    explicit LaserSample(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(64);
        setObjectName(QStringLiteral("laser-sample"));
    }
    void set(quint32 color, double width) {
        if (color != color_ || width != width_) {
            color_ = color;
            width_ = width;
            QWidget::update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintLaserSample(p, QRectF(rect()), color_, width_);
    }

private:
    // Starting values, replaced by the refresh at the end of LaserSettingsCard::build.
    quint32 color_ = 0;
    double width_ = 0;
};

}  // namespace

// The other members read inputs_ and not the parameter, which has been moved from by then. Members
// are initialised in the order of their declaration, so inputs_ has to be declared before them.
LaserSettingsCard::LaserSettingsCard(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      store_(inputs_.store ? inputs_.store : &NotesAppearance::instance()),
      color_(inputs_.color),
      width_(std::clamp(inputs_.width, EditorTools::kMinLaserWidth, EditorTools::kMaxLaserWidth)),
      sensitivity_(inputs_.sensitivity) {
    setObjectName(QStringLiteral("laser-settings-card"));
    build();
}

QSize LaserSettingsCard::sizeHint() const {
    return QSize(340, column_ ? column_->sizeHint().height() : 400);
}

void LaserSettingsCard::resizeEvent(QResizeEvent*) {
    if (scroll_)
        scroll_->setGeometry(rect());
}

// The order matters: the value changes first, then the controls take it over, and then the owner
// receives colour, width and sensitivity together. In the palette view there are no refreshers, so
// just the owner is told.
void LaserSettingsCard::apply(const std::function<void()>& mutation) {
    mutation();
    refresh();
    if (inputs_.onChange)
        inputs_.onChange(color_, width_, sensitivity_);
}

void LaserSettingsCard::setWidth(double width) {
    // Rounds to a tenth before clamping, so that repeated button steps do not gather
    // floating-point error: 3.14 less 0.1 is 3.04 and becomes 3.0.
    apply([&] { width_ = std::clamp(std::round(width * 10) / 10, EditorTools::kMinLaserWidth, EditorTools::kMaxLaserWidth); });
}

void LaserSettingsCard::setOpacity(double opacity) {
    apply([&] {
        // The floor of 0.1 keeps the laser visible; it corresponds to an alpha of 26.
        const double a = std::clamp(opacity, 0.1, 1.0);
        color_ = (color_ & 0x00FFFFFFu) | (quint32(std::lround(a * 255)) << 24);
    });
}

void LaserSettingsCard::chooseColor(quint32 color) {
    // Replaces the whole value, alpha included, whereas setOpacity keeps the lower 24 bits.
    apply([&] { color_ = color; });
}

// The flag changes at once and is read when the build runs, so two calls in the same turn both
// build the view that was asked for last.
void LaserSettingsCard::openPalette(bool open) {
    paletteOpen_ = open;
    // Rebuilt on the next turn: the control that asked may be part of the old view.
    QTimer::singleShot(0, this, [this] { build(); });
}

void LaserSettingsCard::eyedropper() {
    if (!inputs_.onEyedropper)
        return;
    QPointer<LaserSettingsCard> self(this);
    engine::whenDone(inputs_.onEyedropper(), self, [self](QFuture<std::optional<quint32>> done) {
        const std::optional<quint32> color =
            done.isValid() && done.resultCount() > 0 ? done.result() : std::optional<quint32>();
        if (!color)
            return;
        // The pick is made opaque before it is looked up, so the list does not gather the same
        // colour at different alphas.
        const quint32 opaque = *color | 0xFF000000u;
        if (!self->store_->paletteColors.contains(opaque))
            self->store_->paletteColors.append(opaque);
        self->chooseColor(opaque);
    });
}

void LaserSettingsCard::refresh() {
    for (const auto& refresher : refreshers_)
        refresher();
}

void LaserSettingsCard::build() {
    // The refreshers hold plain pointers into the old view, so they are dropped before that view
    // is discarded.
    refreshers_.clear();
    if (scroll_)
        scroll_->deleteLater();
    series::Theme theme = series::SeriesTheme::of(this);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(PenSettingsCard::kSideMargin, 0, PenSettingsCard::kSideMargin, 16);
    layout->setSpacing(0);
    scroll_->setWidget(column_);
    // A rebuild does not have to be followed by a resize of the card, so the new scroll area is
    // given its geometry here and shown explicitly.
    scroll_->setGeometry(rect());
    scroll_->show();
    (void)theme;
    QPointer<LaserSettingsCard> self(this);

    // The palette view registers no refreshers and returns early. Confirming it clears the flag
    // and builds the controls again, which then pick up the colour chosen in between.
    if (paletteOpen_) {
        NotesPaletteOptions options;
        options.showHeader = true;
        options.color = color_;
        options.colors = store_->paletteColors;
        options.onChanged = [self](quint32 c) {
            if (self)
                self->chooseColor(c);
        };
        options.onColorsChanged = [self](const QList<quint32>& colors) {
            if (!self)
                return;
            // The new list is put into the store and a write is started straight away. This is
            // separate from the laser's own values, which go to the owner through onChange.
            self->store_->paletteColors = colors;
            self->store_->update(false);
        };
        options.onConfirm = [self] {
            if (self)
                self->openPalette(false);
        };
        auto* palette = new NotesPalette(options, column_);
        palette->setMinimumHeight(palette->heightForWidth(308));
        layout->addWidget(palette);
        layout->addStretch(1);
        // The size hint comes from the column, which has just been replaced, so a surrounding
        // layout has to ask for it again.
        updateGeometry();
        return;
    }

    layout->addWidget(new PenBubbleHeader(kTitle, column_));
    auto* sample = new LaserSample(column_);
    layout->addWidget(sample);

    auto* sizeRow = new QWidget(column_);
    sizeRow->setFixedHeight(40);
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(text(QStringLiteral("サイズ"), 14, 500, sizeRow), 1);
    auto* thinner = new GlyphButton(GlyphButton::Glyph::minus, PenSettingsCard::kThinner, sizeRow);
    thinner->setObjectName(QStringLiteral("laser-thinner"));
    auto* widthText = text(QString(), 14, 600, sizeRow);
    widthText->setObjectName(QStringLiteral("laser-width-value"));
    widthText->setAlignment(Qt::AlignCenter);
    widthText->setMinimumWidth(40);
    auto* thicker = new GlyphButton(GlyphButton::Glyph::plus, PenSettingsCard::kThicker, sizeRow);
    thicker->setObjectName(QStringLiteral("laser-thicker"));
    sizeLayout->addWidget(thinner);
    sizeLayout->addWidget(widthText);
    sizeLayout->addWidget(thicker);
    layout->addWidget(sizeRow);
    // The step starts from the current width_, which the slider may have left between tenths;
    // setWidth does the rounding and clamping.
    connect(thinner, &QAbstractButton::clicked, this, [this] { setWidth(width_ - 0.1); });
    connect(thicker, &QAbstractButton::clicked, this, [this] { setWidth(width_ + 0.1); });
    auto* size = slider(1, 20, width_, std::nullopt, [this](double v) { apply([&] { width_ = v; }); }, column_);
    size->setObjectName(QStringLiteral("laser-width-slider"));
    layout->addWidget(size);
    auto* sensitivityRow = new ValueRow(QStringLiteral("感度"), column_);
    layout->addWidget(sensitivityRow);
    auto* sensitivity =
        slider(0, 1, sensitivity_, std::nullopt, [this](double v) { apply([&] { sensitivity_ = v; }); }, column_);
    layout->addWidget(sensitivity);
    auto* opacityRow = new ValueRow(QStringLiteral("濃度"), column_);
    opacityRow->setObjectName(QStringLiteral("laser-opacity-value"));
    layout->addWidget(opacityRow);
    auto* opacity = slider(0.1, 1, qAlpha(color_) / 255.0, std::nullopt, [this](double v) { setOpacity(v); }, column_);
    opacity->setObjectName(QStringLiteral("laser-opacity-slider"));
    layout->addWidget(opacity);
    layout->addSpacing(14);
    auto* colorRow = new QWidget(column_);
    colorRow->setFixedHeight(44);
    auto* colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(text(QStringLiteral("色"), 14, 500, colorRow), 1);
    auto* dropper = new GlyphButton(GlyphButton::Glyph::eyedropper, PenSettingsCard::kEyedropper, colorRow);
    dropper->setObjectName(QStringLiteral("laser-eyedropper"));
    auto* paletteButton = new GlyphButton(GlyphButton::Glyph::palette, PenSettingsCard::kPalette, colorRow);
    paletteButton->setObjectName(QStringLiteral("laser-palette"));
    colorLayout->addWidget(dropper);
    colorLayout->addWidget(paletteButton);
    layout->addWidget(colorRow);
    connect(dropper, &QAbstractButton::clicked, this, [this] { eyedropper(); });
    connect(paletteButton, &QAbstractButton::clicked, this, [this] { openPalette(true); });
    layout->addSpacing(12);
    // Created without a parent; GridHolder adopts it below and so becomes its owner.
    auto* grid = new SavedColorGrid;
    grid->setColors(store_->paletteColors);
    grid->onSelected = [self](quint32 c) {
        if (self)
            self->chooseColor(c);
    };
    grid->onReordered = [self](const QList<quint32>& colors) {
        if (!self)
            return;
        self->store_->paletteColors = colors;
        self->store_->update(false);
    };
    // Passes the grid's height for a given width on to the box layout, and gives the grid its own
    // full area on a resize.
    class GridHolder : public QWidget {
    public:
        GridHolder(SavedColorGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) { grid->setParent(this); }
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int w) const override { return grid_->heightForWidth(w); }
        QSize sizeHint() const override { return QSize(308, grid_->heightForWidth(308)); }

    protected:
        void resizeEvent(QResizeEvent*) override { grid_->setGeometry(rect()); }

    private:
        SavedColorGrid* grid_;
    };
    layout->addWidget(new GridHolder(grid, column_));
    layout->addStretch(1);

    // Registered last because it captures the controls made above. The values are read through
    // this when it runs, so a refresh shows the current state and not the one at build time.
    refreshers_.append([=, this] {
        sample->set(color_, width_);
        widthText->setText(QString::number(width_, 'f', 1));
        size->setValue(width_);
        sensitivityRow->setValue(percent(sensitivity_));
        sensitivity->setValue(sensitivity_);
        opacityRow->setValue(percent(qAlpha(color_) / 255.0));
        opacity->setValue(std::clamp(qAlpha(color_) / 255.0, 0.1, 1.0));
        grid->setSelected(color_);
    });
    refresh();
    updateGeometry();
}

}  // namespace notes
