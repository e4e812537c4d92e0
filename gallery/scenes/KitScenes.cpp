// Scenes of the UI kit's foundations: the curves, press feedback caught mid-animation,
// and the transient motion effect on a composite widget.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace gallery;

// One curve plotted over t = 0 .. 1, the value axis from -0.2 to 1.4.
class CurvePlot : public QWidget {
public:
    CurvePlot(QString name, QEasingCurve curve, QWidget* parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_curve(std::move(curve)) {
        setMinimumSize(260, 240);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(8, 8, -8, -8);
        p.setPen(Qt::NoPen);
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
        p.drawRoundedRect(card, 16, 16);

        // The insets make room around the plot: 36 px on the left for the axis numbers and 40 px
        // at the top for the name.
        const QRectF plot = card.adjusted(36, 40, -20, -28);
        // Maps time and value to widget coordinates, with y turned over because it grows
        // downwards. The value range of 1.6 fills the height: -0.2 lies on the bottom edge, 0 an
        // eighth of the way up, 1 at three quarters and 1.4 at the top. Nothing clips, so a value
        // outside that range would be drawn beyond the plot.
        auto map = [&](double t, double v) {
            return QPointF(plot.left() + t * plot.width(), plot.bottom() - (v + 0.2) / 1.6 * plot.height());
        };
        const QColor ink = role(this, &series::ColorScheme::onSurface);
        QColor faint = ink;
        faint.setAlphaF(0.25f);
        p.setPen(QPen(faint, 1));
        p.drawLine(map(0, 0), map(1, 0));
        p.drawLine(map(0, -0.2), map(0, 1.4));
        // The dashed lines mark value 1 and time 1, so an overshoot shows as the part of the curve
        // above the horizontal one.
        p.setPen(QPen(faint, 1, Qt::DashLine));
        p.drawLine(map(0, 1), map(1, 1));
        p.drawLine(map(1, -0.2), map(1, 1.4));

        QPainterPath path;
        double peak = -1, peakAt = 0;
        // 401 samples include both ends exactly, and the peak's time is found to within a step of
        // 0.0025. The strict comparison keeps the first of several equal maxima.
        for (int i = 0; i <= 400; ++i) {
            const double t = i / 400.0;
            const double v = m_curve.valueForProgress(t);
            if (v > peak)
                peak = v, peakAt = t;
            i == 0 ? path.moveTo(map(t, v)) : path.lineTo(map(t, v));
        }
        p.setPen(QPen(role(this, &series::ColorScheme::primary), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush of the card is still set, and drawPath would fill the area under the curve
        // with it.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);

        p.setPen(ink);
        QFont title = font();
        title.setPixelSize(15);
        title.setWeight(QFont::DemiBold);
        p.setFont(title);
        p.drawText(card.adjusted(16, 10, -16, 0), Qt::AlignLeft | Qt::AlignTop, m_name);
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(faint.darker(100));
        QColor note = ink;
        note.setAlphaF(0.7f);
        p.setPen(note);
        p.drawText(QPointF(card.left() + 10, map(0, 1).y() + 4), QStringLiteral("1"));
        p.drawText(QPointF(card.left() + 10, map(0, 0).y() + 4), QStringLiteral("0"));
        // A curve that just ends at 1 has its maximum there and gets no marker. The margin of
        // 0.0005 absorbs rounding and matches the three decimals of the label, where a smaller
        // overshoot would read 1.000.
        if (peak > 1.0005) {
            p.setBrush(role(this, &series::ColorScheme::tertiary));
            p.setPen(Qt::NoPen);
            p.drawEllipse(map(peakAt, peak), 4, 4);
            p.setPen(note);
            p.drawText(map(peakAt, peak) + QPointF(8, -6),
                       QStringLiteral("%1 @ t=%2").arg(peak, 0, 'f', 3).arg(peakAt, 0, 'f', 3));
        }
    }

private:
    QString m_name;
    QEasingCurve m_curve;
};

// A composite control: a capsule with an icon-like dot and a label, as a press
// feedback would wrap it.
class Capsule : public QWidget {
public:
    explicit Capsule(const QString& text, QWidget* parent = nullptr) : QWidget(parent) {
        // The motion effect scene relies on this size: its origin (75, 0) is the middle of the top
        // edge, and its 75 by 52 clip is the left half. Change them together.
        setFixedSize(150, 52);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(22, 0, 22, 0);
        layout->setSpacing(10);
        auto* dot = new QWidget(this);
        dot->setFixedSize(18, 18);
        // A plain child widget paints no background by itself; with this flag Qt fills it with the
        // palette's Window colour, set to white below.
        dot->setAutoFillBackground(true);
        QPalette dp = dot->palette();
        dp.setColor(QPalette::Window, Qt::white);
        dot->setPalette(dp);
        auto* label = new QLabel(text, this);
        QFont f = label->font();
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(lp);
        layout->addWidget(dot);
        layout->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF3E5D83));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// The press feedback's rubber band for an eased drag offset (dx, dy) at strength s:
// the move and the area-keeping stretch.
struct Stretch {
    // The defaults are the resting state: no move and a scale of 1 both ways.
    QPointF move;
    double sx = 1, sy = 1;
};

Stretch rubberBand(QPointF offset, double s) {
    const double dx = offset.x(), dy = offset.y();
    // The ratio grows from 0 towards 1 without reaching it: a drag of 80 px gives 0.5, one of 240
    // px gives 0.75. So at strength 1 the capsule moves less than 11.2 px sideways and 14 px up or
    // down, however far the finger goes. The absolute value keeps the ratio positive, and copysign
    // puts the direction back.
    const double a = std::abs(dx) / (std::abs(dx) + 80);
    const double c = std::abs(dy) / (std::abs(dy) + 100);
    const double f = 1 + a * 0.16 * s;
    const double e = 1 + c * 0.2 * s;
    // A stretch along one axis narrows the other by its square root. For the offset (60, 0) at
    // strength 1, a is 60 / 140 = 0.429 and f is 1.069, so the capsule moves 4.8 px to the right,
    // with a width factor of 1.069 and a height factor of 0.967.
    return {QPointF(std::copysign(a * 11.2 * s, dx), std::copysign(c * 14 * s, dy)), f / std::sqrt(e), e / std::sqrt(f)};
}

// A capsule in a cell with a caption, whose motion effect follows an animated scale
// and drag offset.
class PressCell : public QWidget {
public:
    PressCell(const QString& caption, QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        capsule = new Capsule(QStringLiteral("保存"), this);
        layout->addWidget(capsule, 0, Qt::AlignHCenter);
        auto* text = new QLabel(caption, this);
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        QFont f = text->font();
        f.setPixelSize(13);
        text->setFont(f);
        layout->addWidget(text);
        layout->addStretch();
        setMinimumWidth(220);
        // Both values feed the same slot, so a change of either renews the whole effect. The cell
        // is the context object, which ends the connections when it is destroyed. The call after
        // them is needed because a value that hasn't changed sends no signal.
        QObject::connect(&scale, &series::AnimatedValueBase::changed, this, [this] { apply(); });
        QObject::connect(&offset, &series::AnimatedValueBase::changed, this, [this] { apply(); });
        apply();
    }

    // Scale and translation are worked out afresh from the current values, with nothing carried
    // over from the last call, so it doesn't matter which value changed first. At rest the band is
    // neutral and the effect gets the plain scale. Scale or translation set on the effect from
    // elsewhere lasts until the next change.
    void apply() {
        series::SeriesMotionEffect* effect = series::SeriesMotionEffect::ensure(capsule);
        const Stretch band = rubberBand(offset.value(), 1.0);
        effect->setScale(scale.value() * band.sx, scale.value() * band.sy);
        effect->setTranslation(band.move);
    }

    // The members are public because the scenes animate the values and reach for the capsule
    // directly.
    Capsule* capsule = nullptr;
    series::AnimatedValue<double> scale{1.0};
    series::AnimatedValue<QPointF> offset{QPointF()};
};

}  // namespace

GALLERY_SCENE("curves") {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(32, 32, 32, 32);
    grid->setSpacing(12);
    const std::pair<const char*, QEasingCurve> curves[] = {
        {"notesSpring", series::SeriesCurves::notesSpring()},
        {"easeOutCubic", series::SeriesCurves::easeOutCubic()},
        {"easeInCubic", series::SeriesCurves::easeInCubic()},
        {"easeInOutCubic", series::SeriesCurves::easeInOutCubic()},
        {"easeOutBack", series::SeriesCurves::easeOutBack()},
        {"elasticOut", series::SeriesCurves::elasticOut()},
        {"linear", series::SeriesCurves::linear()},
    };
    int i = 0;
    for (const auto& [name, curve] : curves) {
        // Four plots go in a row: index 5 lands in row 1, column 1.
        grid->addWidget(new CurvePlot(QString::fromLatin1(name), curve), i / 4, i % 4);
        ++i;
    }
    return page;
}

GALLERY_SCENE("press feedback") {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(40, 120, 40, 40);
    auto* idle = new PressCell(QStringLiteral("静止\nscale 1"));
    auto* pressing = new PressCell(QStringLiteral("押下 45 / 90 ms\n1 → 1.025 ease-out cubic"));
    auto* popping = new PressCell(QStringLiteral("280 ms 保持の後 90 / 180 ms\n1.025 → 1.16 ease-out back"));
    auto* dragged = new PressCell(QStringLiteral("指を右へ 60 px\n伸びと移動"));
    auto* home = new PressCell(QStringLiteral("離して 170 / 340 ms\nease-out back で戻る"));
    for (QWidget* w : {static_cast<QWidget*>(idle), static_cast<QWidget*>(pressing), static_cast<QWidget*>(popping),
                       static_cast<QWidget*>(dragged), static_cast<QWidget*>(home)})
        row->addWidget(w);

    // The three animations start together at time 0 and are stopped one by one as the shared clock
    // moves on: the press at 45 ms, the pop at 45 + 45 = 90 ms and the way home at 90 + 80 = 170
    // ms. The stops must stay in order of time, since the clock only moves forward here.
    scene.settle = [=, driver = scene.driver] {
        pressing->scale.animateTo(1.025, 90, series::SeriesCurves::easeOutCubic());
        // The jump sets the start of the pop without using time; it stands in for the press and
        // the hold that come before it in the caption.
        popping->scale.jumpTo(1.025);
        popping->scale.animateTo(1.16, 180, series::SeriesCurves::easeOutBack());
        // This offset isn't animated, so the cell shows the full 60 px drag whatever the clock
        // does.
        dragged->offset.jumpTo(QPointF(60, 0));
        home->offset.jumpTo(QPointF(60, 0));
        home->offset.animateTo(QPointF(), 340, series::SeriesCurves::easeOutBack());
        driver->advanceBy(45);   // the press half-way
        // Stopping holds the value of this moment; left running, the press would be finished by
        // the next advance, at 90 ms.
        pressing->scale.stop();
        driver->advanceBy(45);   // the pop half-way (90 ms)
        popping->scale.stop();
        driver->advanceBy(80);   // the spring home at 170 ms
        home->offset.stop();
    };
    return page;
}

GALLERY_SCENE("motion effect") {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(40, 120, 40, 40);
    // Lambdas without captures turn into plain function pointers, so the table needs no
    // std::function. The empty one leaves the effect as the cell set it, for comparison.
    const struct {
        const char* caption;
        void (*apply)(series::SeriesMotionEffect*);
    } cases[] = {
        {"なし", [](series::SeriesMotionEffect*) {}},
        {"不透明度 0.4", [](series::SeriesMotionEffect* e) { e->setOpacity(0.4); }},
        {"ぼかし σ 9 (離脱中)", [](series::SeriesMotionEffect* e) { e->setBlurSigma(9); }},
        {"縦 0.6 倍 (上端基準)", [](series::SeriesMotionEffect* e) {
             // With the origin on the top edge, the upper side stays put and the 52 px height
             // shrinks upwards to 31.2 px.
             e->setOrigin(QPointF(75, 0));
             e->setScale(1, 0.6);
         }},
        {"左半分の切り抜き", [](series::SeriesMotionEffect* e) { e->setClipRect(QRectF(0, 0, 75, 52)); }},
    };
    for (const auto& c : cases) {
        auto* cell = new PressCell(QString::fromUtf8(c.caption));
        // This must follow the cell's constructor, whose apply() sets scale and translation. The
        // cell's values don't change in this scene, so apply() doesn't run again and the settings
        // stay.
        c.apply(series::SeriesMotionEffect::ensure(cell->capsule));
        row->addWidget(cell);
    }
    return page;
}
