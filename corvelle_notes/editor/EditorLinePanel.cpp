// The line drawing panel of the chrome: the pen width control and, below it, the line
// patterns with the wave spacing, on the far side of the rail while the laser is off.

#include "editor/EditorScreenState.h"

#include "editor/EditorChromeLayer.h"
#include "design/LinePatternPreview.h"
#include "design/PenWidthControl.h"
#include "design/SelectionButton.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kPanelWidth = 52;
constexpr double kPatternGap = 18;

struct PatternChoice {
    LineStyle value;
    const char* label;
};
const PatternChoice kChoices[] = {{{.mode = LineMode::solid}, "実線"},
                                  {{.mode = LineMode::fine}, "点線"},
                                  {{.mode = LineMode::coarse}, "荒い点線"},
                                  {{.mode = LineMode::wave}, "波線"}};

// One 52 x 52 round choice with the pattern's sample line.
class PatternTile : public QAbstractButton {
public:
    PatternTile(const PatternChoice& choice, QWidget* parent) : QAbstractButton(parent) {
        value_ = choice.value;
        setObjectName(QStringLiteral("line-pattern-") + lineStyleName(value_));
        setToolTip(QString::fromUtf8(choice.label));
        setAccessibleName(QString::fromUtf8(choice.label));
        setCheckable(true);
        setFixedSize(52, 52);
        setCursor(Qt::PointingHandCursor);
    }
    const LineStyle& value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QColor fill = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary);
            fill.setAlphaF(0.22f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 26, 26);
        }
        const QRgb line = series::SeriesTheme::darkBackdropOf(this) ? 0xFFFFFFFF : 0xFF161B1A;
        LinePatternPreview::paintPreview(p, QRectF(rect()), lineStyleName(value_), line);
    }
    void nextCheckState() override {}

private:
    LineStyle value_;
};

// The wave spacing: an upright slider in a 52 x 100 box, 8 at the bottom, 100 at the top.
class WaveSpacingSlider : public QWidget {
public:
    std::function<void()> onStart;
    std::function<void(double)> onChanged;
    std::function<void()> onEnd;

    explicit WaveSpacingSlider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("line-pattern-wave-spacing"));
        setToolTip(QStringLiteral("波の間隔：上ほど広く、下ほど細かくなります"));
        setFixedSize(52, 100);
    }
    void setValue(double value) {
        value_ = std::clamp(value, 8.0, 100.0);
        setAccessibleDescription(QStringLiteral("波の間隔 ") + QString::number(std::lround(value_)));
        update();
    }
    double value() const { return value_; }
    double valueAt(double y) const {
        const double track = height() - 24;
        const double fraction = std::clamp(1 - (y - 12) / track, 0.0, 1.0);
        return std::round((8 + fraction * 92) * 10) / 10;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = series::SeriesTheme::darkBackdropOf(this) ? QColor(Qt::white) : QColor(0xFF161B1A);
        QColor track = fg;
        track.setAlphaF(0.3f);
        p.setPen(QPen(track, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(26, 12), QPointF(26, height() - 12));
        const double y = 12 + (1 - (value_ - 8) / 92) * (height() - 24);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary));
        p.drawEllipse(QPointF(26, y), 9, 9);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (onStart)
            onStart();
        mouseMoveEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (onChanged)
            onChanged(valueAt(event->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onEnd)
            onEnd();
    }

private:
    double value_ = 24;
};

class SmallText : public QWidget {
public:
    SmallText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setFixedSize(52, 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(series::SeriesTheme::darkBackdropOf(this) ? QColor(Qt::white) : QColor(0xFF161B1A));
        p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The panel: the width control, then the patterns, in a column that scrolls when the
// screen is too short for it. Kept across chrome rebuilds; its controls follow the
// editor's values on every placement, and its place glides to each new one (280 ms).
class LineDrawingPanel : public QWidget {
public:
    static constexpr int kMoveMs = 280;

    explicit LineDrawingPanel(QWidget* parent)
        : QWidget(parent), place_(new series::AnimatedValue<QPointF>(QPointF(), this)) {
        setObjectName(QStringLiteral("line-drawing-settings"));
        // A tap on the panel does not end the editing of a text on the page.
        series::SeriesScope<series::TapRegionScope>::provide(this, {QStringLiteral("note-text-edit")});
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("line-drawing-scroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setAutoFillBackground(false);
        scroll_->viewport()->setAutoFillBackground(false);
        content_ = new QWidget;
        content_->setAutoFillBackground(false);
        scroll_->setWidget(content_);
        PenWidthControlOptions options;
        width_ = new PenWidthControl(options, content_);
        QObject::connect(place_, &series::AnimatedValueBase::changed, this, [this] { move(place_->value().toPoint()); });
    }
    // Places the panel on a screen of the given size: the first placement, a return after
    // hiding and a placement on a screen of another size at once (an editor is laid out at
    // a widget's first size before its own, and a resized window moves the far edge), every
    // other change of place animated.
    void place(QPointF topLeft, double height, double contentHeight, QSizeF screen) {
        resize(int(kPanelWidth), int(std::round(height)));
        scroll_->setGeometry(rect());
        content_->resize(int(kPanelWidth), int(std::ceil(std::max(contentHeight, height))));
        if (!placed_ || isHidden() || screen != placedScreen_)
            place_->jumpTo(topLeft);
        else
            place_->animateTo(topLeft, kMoveMs, series::SeriesCurves::easeInOutCubic());
        move(place_->value().toPoint());
        placed_ = true;
        placedScreen_ = screen;
    }
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    series::AnimatedValue<QPointF>* place_;
    bool placed_ = false;
    QSizeF placedScreen_;
    PenWidthControl* width_ = nullptr;
    // The colour button of the selected strokes and text, while a selection offers it.
    QPointer<QWidget> recolor_;
    QWidget* patterns_ = nullptr;
    // The pattern the shown choices were made for (every wave the same); none while no
    // choices show.
    std::optional<LineStyle> patternsKey_;
};

}  // namespace

LineStyle EditorScreenState::selectedLinePattern() const { return selection_.selectedLinePattern(); }

void EditorScreenState::changeLinePattern(const LineStyle& pattern, bool checkpointChange, bool save) {
    if (selection_.changeLinePattern(pattern, checkpointChange, save))
        return;
    // Without writable selected strokes the pattern is the pen's.
    setState([&] { tools_.setLinePattern(pattern); });
}

QWidget* EditorScreenState::linePatterns(QWidget* parent) {
    QPointer<EditorScreenState> self(this);
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("line-patterns"));
    // Every wave checks the one wave choice.
    const LineStyle current = selectedLinePattern();
    const LineStyle selected = current.mode == LineMode::wave ? LineStyle{.mode = LineMode::wave} : current;
    double y = 0;
    for (const PatternChoice& choice : kChoices) {
        auto* tile = new PatternTile(choice, column);
        tile->move(0, int(y));
        tile->setChecked(tile->value() == selected);
        QObject::connect(tile, &QAbstractButton::clicked, column, [self, value = tile->value()] {
            if (self)
                self->changeLinePattern(value);
        });
        y += 52;
    }
    if (current.mode == LineMode::wave) {
        y += 8;
        (new SmallText(QStringLiteral("波の間隔"), column))->move(0, int(y));
        y += 14;
        (new SmallText(QStringLiteral("広い"), column))->move(0, int(y));
        y += 14;
        auto* slider = new WaveSpacingSlider(column);
        slider->move(0, int(y));
        slider->setValue(current.waveLength);
        // Over selected strokes a drag is one undo step, saved once when it ends; the pen
        // alone follows live and saves nothing.
        slider->onStart = [self] {
            if (self && !self->selection_.widthSelectionInk().isEmpty())
                self->checkpoint();
        };
        slider->onEnd = [self] {
            if (self && !self->selection_.widthSelectionInk().isEmpty())
                self->persist();
        };
        slider->onChanged = [self](double value) {
            if (self)
                self->changeLinePattern(waveLineStyle(value), false, false);
        };
        y += 100;
        (new SmallText(QStringLiteral("細かい"), column))->move(0, int(y));
        y += 14 + 8;
    }
    column->resize(int(kPanelWidth), int(y));
    return column;
}

void EditorScreenState::placeLineDrawingPanel(QWidget* layer, const ChromeMetrics& m) {
    const bool shown = !tools_.laserOn() && tools_.editing() && !textEdit_.editedText();
    if (!shown) {
        if (chromeState_.lineDrawingPanelView())
            chromeState_.lineDrawingPanelView()->hide();
        return;
    }
    if (!chromeState_.lineDrawingPanelView() || chromeState_.lineDrawingPanelView()->parentWidget() != layer) {
        delete chromeState_.lineDrawingPanelView();
        chromeState_.setLineDrawingPanelView(new LineDrawingPanel(layer));
        chromeState_.setChromeKey(QStringLiteral("line-drawing-settings"), chromeState_.lineDrawingPanelView());
    }
    auto* panel = static_cast<LineDrawingPanel*>(chromeState_.lineDrawingPanelView());
    // Selected writable strokes show their patterns; selected shapes alone show none.
    const bool showPatterns = !selection_.widthSelectionInk().isEmpty() ||
                              (!selection_.hasWidthSelection() && tools_.writesInk());
    const bool recolor = selection_.hasWidthSelection() || !selection_.selectedObjects().isEmpty();
    const LineStyle pattern = showPatterns ? selectedLinePattern() : LineStyle{};
    const bool wave = showPatterns && pattern.mode == LineMode::wave;
    const double trackHeight = m.wide ? 224 : 180;
    const double patternHeight = !showPatterns ? 0 : wave ? 386 : 226;
    const double available = std::max(m.size.height() - m.safe.top() - m.safe.bottom() - 190, 0.0);
    const double h = std::min(trackHeight + (recolor ? PenWidthControl::kExtraHeight : 0) + patternHeight, available);
    const double top = m.safe.top() + 90 + (available - h) / 2;
    const double offset = writingWidthPanelOffset();
    const double x = m.leftHand ? offset : m.size.width() - offset - kPanelWidth;

    QPointer<EditorScreenState> self(this);
    PenWidthControlOptions options;
    // With writable selected strokes or shapes the panel sets their width: one undo step
    // per drag, saved when it ends.
    const bool restyle = selection_.hasWidthSelection();
    options.width = restyle ? selection_.selectedStrokeWidth() : tools_.penWidth();
    options.maximum = (tools_.penKind() == PenKind::marker || tools_.penKind() == PenKind::cover) ? 100 : 20;
    options.trackHeight = trackHeight;
    options.onStart = [self] {
        if (self && self->selection_.hasWidthSelection())
            self->checkpoint();
    };
    options.onChanged = [self](double value) {
        if (!self)
            return;
        if (self->selection_.hasWidthSelection())
            self->selection_.setSelectionStrokeWidth(value);
        else
            self->setState([&] { self->tools().setPenWidth(value); });
    };
    options.onEnd = [self] {
        if (self && self->selection_.hasWidthSelection())
            self->persist();
    };
    if (recolor && !panel->recolor_) {
        auto* button = new SelectionButton(kRecolorSelection, nullptr, [self] {
            if (self && self->mounted())
                self->recolorSelection();
        });
        button->setObjectName(QStringLiteral("selection-recolor"));
        panel->recolor_ = button;
        chromeState_.setChromeKey(QStringLiteral("selection-recolor"), button);
    }
    // The control owns the button and drops it with the selection.
    options.extraControl = recolor ? panel->recolor_.data() : nullptr;
    panel->width_->setOptions(options);
    panel->width_->move(0, 0);
    const double widthHeight = panel->width_->height();

    // Rebuilt when the chosen tile changes; the wave slider follows the spacing in place,
    // so a drag keeps its slider.
    const std::optional<LineStyle> key = !showPatterns ? std::nullopt
                                         : wave        ? std::optional(LineStyle{.mode = LineMode::wave})
                                                       : std::optional(pattern);
    if (key != panel->patternsKey_ || bool(panel->patterns_) != showPatterns) {
        delete panel->patterns_;
        panel->patterns_ = showPatterns ? linePatterns(panel->content_) : nullptr;
        panel->patternsKey_ = key;
        if (panel->patterns_)
            panel->patterns_->show();
    }
    if (panel->patterns_)
        panel->patterns_->move(0, int(widthHeight + kPatternGap));
    if (panel->patterns_ && wave)
        for (QWidget* child : panel->patterns_->findChildren<QWidget*>(QStringLiteral("line-pattern-wave-spacing")))
            static_cast<WaveSpacingSlider*>(child)->setValue(pattern.waveLength);
    const double contentHeight =
        widthHeight + (panel->patterns_ ? kPatternGap + panel->patterns_->height() : 0);
    panel->place(QPointF(std::round(x), std::round(top)), h, contentHeight, m.size);
    panel->show();
    panel->raise();
}

}  // namespace notes
