/*
 * Builds the rows of a choice list level by level and animates the change between levels. choose()
 * either pushes a sub-level or reports the value, and back() pops one; both level changes go
 * through buildLevel(), which rebuilds the rows from options(). The stacks levels_ and path_ grow
 * and shrink together, so the path has one value per open sub-level. During an animated change a
 * picture of the old rows fades out while height_ drives the reported height.
 * showNotesGlassChoices() puts such a list in an anchored panel and turns the chosen value into
 * the panel's result.
 */
#include "design/NotesGlassChoices.h"

#include "design/NoteActionRow.h"
#include "design/SoftGlassPress.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace notes {

namespace {

constexpr const char* kBackLabel = "戻る";

// Compares with seriesSameValue, the same test that decides the selected mark, so both agree on
// when two values are equal.
bool contains(const QList<QVariant>& values, const QVariant& value) {
    for (const QVariant& v : values) {
        if (series::seriesSameValue(v, value))
            return true;
    }
    return false;
}

}  // namespace

// The old column of a level change, fading out over the new one; pinned at the top,
// ignoring pointers and hidden from assistive technology.
class NotesGlassChoices::LevelFade : public QWidget {
public:
    // The picture is a snapshot, so the real old rows can be replaced while it is still fading.
    LevelFade(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)), fade_(1.0, this) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(QString());
        connect(&fade_, &series::AnimatedValueBase::changed, this, [this] { update(); });
        // Only hides the overlay. The object stays until the next buildLevel() deletes it or the
        // viewport goes, so fade_ remains valid after the fade and levelFadeOpacity() then reads
        // 0.
        connect(&fade_, &series::AnimatedValueBase::finished, this, [this] {
            if (fade_.value() <= 0)
                hide();
        });
    }
    void start() { fade_.animateTo(0.0, kLevelFadeMs, series::SeriesCurves::linear()); }
    double opacity() const { return fade_.value(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (fade_.value() <= 0)
            return;
        QPainter p(this);
        p.setOpacity(fade_.value());
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    series::AnimatedValue<double> fade_;
};

// The base class is initialized before options_, so solidSurface and padding are read before the
// options are moved from. height_ starts at -1, which means that the content's own height counts.
NotesGlassChoices::NotesGlassChoices(Options options, QWidget* parent)
    : series::SeriesChoiceList(options.solidSurface ? Fill::Solid : Fill::Neutral, options.padding, parent),
      options_(std::move(options)), height_(new series::AnimatedValue<double>(-1.0, this)) {
    setVerticalDrag(options_.verticalDrag);
    connect(height_, &series::AnimatedValueBase::changed, this, &NotesGlassChoices::followHeight);
    buildLevel(false);
}

NotesGlassChoices::~NotesGlassChoices() = default;

QList<series::SeriesChoiceOption> NotesGlassChoices::options() const {
    return levels_.isEmpty() ? options_.options : levels_.last();
}

QString NotesGlassChoices::titleFor(const series::SeriesChoiceOption& option) {
    if (option.label.isText())
        return option.label.text();
    return option.value.toString();
}

// Replaces all rows by those of the shown level. The order matters: the old height and picture are
// taken first, then the rows change, and the new height is measured last. Without animation, or
// while the list is hidden or has no size, the new level appears at once.
void NotesGlassChoices::buildLevel(bool animate) {
    const int before = height();
    const bool fades = animate && series::SeriesMotion::animates() && isVisible() && width() > 0 && height() > 0;
    // An overlay left from an earlier change goes before the grab; otherwise a quick second change
    // would photograph the half-faded picture along with the rows.
    if (fade_) {
        delete fade_;
        fade_ = nullptr;
    }
    QPixmap old;
    if (fades)
        old = viewport()->grab();

    QList<Row> leading;
    // The back row sits in the separate leading list, so the index a tap passes to choose() counts
    // options alone: the first option under the back row is still 0.
    if (!path_.isEmpty()) {
        NoteActionRow::Options back;
        back.title = QString::fromUtf8(kBackLabel);
        back.icon = new series::SeriesGlyph(QStringLiteral("chevron_left"));
        back.onTap = [this] { this->back(); };
        auto* row = new NoteActionRow(std::move(back));
        back_ = row;
        leading.append(Row{new SoftGlassPress(row), true, false, QString()});
    } else {
        back_ = nullptr;
    }
    const QList<series::SeriesChoiceOption> shown = options();
    QList<Row> rows;
    for (int i = 0; i < shown.size(); ++i) {
        const series::SeriesChoiceOption& option = shown[i];
        const bool selected = series::seriesSameValue(option.value, options_.value);
        // The index refers to the level being built. That holds because a level change replaces
        // the rows together with the options that choose() looks up.
        auto tap = [this, i] { choose(i); };
        QWidget* row = nullptr;
        // A custom builder takes over the whole row: textOnly, destructive and the standard title
        // and subtitle have no effect on it. It still receives the tap action, and the enabled
        // flag is passed to setRows() either way.
        if (options_.rowBuilder) {
            row = options_.rowBuilder(option, selected, tap);
        } else {
            NoteActionRow::Options rowOptions;
            rowOptions.title = titleFor(option);
            if (!options_.textOnly) {
                rowOptions.icon = option.icon.isEmpty() ? new series::SeriesGlyph(QStringLiteral("more_horiz_rounded"))
                                                  : option.icon.build();
            }
            rowOptions.destructive = contains(options_.destructive, option.value);
            rowOptions.subtitle = option.description;
            rowOptions.selected = selected;
            rowOptions.onTap = tap;
            row = new NoteActionRow(std::move(rowOptions));
        }
        rows.append(Row{row, option.enabled, true, option.key});
    }
    setRows(leading, rows);
    setObjectName(QStringLiteral("notes-glass-choices"));
    // The column is named after the path: choosing "sort" and then "name" gives "sort/name", and
    // the first level gives an empty name.
    column()->setObjectName(QStringList([&] {
                                QStringList parts;
                                for (const QVariant& v : path_)
                                    parts.append(v.toString());
                                return parts;
                            }())
                                .join(QLatin1Char('/')));

    // Calls the base version explicitly, because the override below may return the animated height
    // of an earlier level change instead of what the new rows need.
    const int target = series::SeriesChoiceList::contentHeightFor(width() > 0 ? width() : sizeHint().width());
    if (fades) {
        fade_ = new LevelFade(old, viewport());
        fade_->setGeometry(QRect(QPoint(), old.deviceIndependentSize().toSize()));
        fade_->show();
        fade_->raise();
        fade_->start();
        // Starts from the height seen before the rows changed, so the list doesn't jump to its new
        // size. Going from 300 to 180, it passes 240 halfway through the symmetric curve.
        height_->jumpTo(before);
        height_->animateTo(target, kLevelHeightMs, series::SeriesCurves::easeInOutCubic());
    } else {
        height_->jumpTo(-1.0);
        // Called directly so that the geometry is refreshed even if height_ was already -1, as it
        // is on the first build.
        followHeight();
    }
}

void NotesGlassChoices::followHeight() {
    updateGeometry();
    // A panel's route lays it out again when asked; a list placed by hand in a widget
    // without a layout keeps its top and takes its new height itself.
    if (!parentWidget() || parentWidget()->layout() || series::SeriesRoute::of(this))
        return;
    const int h = heightForWidth(width());
    // A negative result means that there is no height for this width, and a resize to it would be
    // meaningless. Skipping an equal height avoids a needless resize.
    if (h >= 0 && h != height())
        resize(width(), h);
}

// While height_ animates or holds 0 or more, it takes the place of the measured height. That makes
// the list report each intermediate height of a level change; -1 returns the decision to the base
// class.
int NotesGlassChoices::contentHeightFor(int width) const {
    if (height_->isAnimating() || height_->value() >= 0)
        return int(std::lround(height_->value()));
    return series::SeriesChoiceList::contentHeightFor(width);
}

double NotesGlassChoices::levelFadeOpacity() const { return fade_ ? fade_->opacity() : 0.0; }

// An index out of range or a disabled option does nothing. A non-empty sub-level opens without
// calling onSelected; a missing or empty one makes the option a final choice, and its value is
// reported.
void NotesGlassChoices::choose(int index) {
    const QList<series::SeriesChoiceOption> shown = options();
    if (index < 0 || index >= shown.size())
        return;
    // A copy, so the option's value outlives the rebuild of rows and levels below.
    const series::SeriesChoiceOption option = shown[index];
    if (!option.enabled)
        return;
    if (options_.subOptions) {
        const std::optional<QList<series::SeriesChoiceOption>> sub = options_.subOptions(option.value);
        if (sub && !sub->isEmpty()) {
            levels_.append(*sub);
            path_.append(option.value);
            buildLevel(true);
            // After the next frame the new level starts at its top (the timer forgets the
            // call if the list goes first).
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && isScrollable())
                    jumpTo(0);
            });
            return;
        }
    }
    if (options_.onSelected)
        options_.onSelected(option.value);
}

void NotesGlassChoices::back() {
    if (levels_.isEmpty())
        return;
    // Both stacks are popped before the rebuild, since buildLevel() reads options() from one and
    // the back row and column name from the other. At the first level back() has already returned.
    levels_.removeLast();
    path_.removeLast();
    buildLevel(true);
}

QFuture<std::optional<series::SeriesChoiceResult>> showNotesGlassChoices(QWidget* context, const QRectF& anchor,
                                                                         QList<series::SeriesChoiceOption> options,
                                                                         NotesGlassChoicesArgs args) {
    if (options.isEmpty()) {
        // Nothing to choose from: nothing opens and the caller gets nothing at once.
        return QtFuture::makeReadyFuture(std::optional<series::SeriesChoiceResult>());
    }
    const QString group = args.tapRegionGroup;
    NotesGlassChoices::Options list;
    list.options = std::move(options);
    list.value = args.value;
    list.textOnly = args.textOnly;
    list.destructive = std::move(args.destructive);
    list.subOptions = std::move(args.subOptions);
    list.padding = QMarginsF(6, 6, 6, 6);
    list.verticalDrag = false;
    list.solidSurface = false;
    // The builder captures its own copy of the options, so it doesn't depend on this function's
    // locals when the panel calls it.
    auto builder = [list, group](series::SeriesRoute&) -> QWidget* {
        auto* choices = new NotesGlassChoices(list);
        // The handler is stored inside the list it refers to. The guarded pointer avoids a strong
        // tie and turns a call after the list's destruction into no action.
        QPointer<NotesGlassChoices> guard(choices);
        choices->setSelectionHandler([guard](const QVariant& value) {
            if (guard)
                series::popSeriesAnchoredPanel(guard, QVariant::fromValue(series::SeriesChoiceResult{value}));
        });
        if (!group.isEmpty())
            series::SeriesScope<series::TapRegionScope>::provide(choices, {group});
        return choices;
    };
    return series::showSeriesAnchoredPanelFor<series::SeriesChoiceResult>(
        context, anchor, builder, {.alignToEnd = true, .springEntrance = true, .width = args.width});
}

}  // namespace notes
