/*
 * Runs the introduction: a welcome page, a login page and a writing-hand setup stand side by side
 * in one view and slide horizontally. The flow keeps one fractional position from 0 to 2; swipes,
 * buttons and the page animation change it through setPosition(), which places the pages and
 * passes the nearest step to the progress bars. One set of measurements goes to both text pages,
 * so that their titles and buttons line up with the illustration the flow draws above them. A
 * login runs asynchronously and locks the flow until it ends. showNotesIntroduction() puts the
 * flow in a sheet and saves the completed flag once the hand has been chosen.
 */
#include "shell/NotesIntroduction.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "engine/Futures.h"
#include "shell/IntroductionFlow.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "shell/SeriesOnboardingArt.h"

#include <QAccessible>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

namespace text = introduction_text;

namespace {

WritingHandSetupFactory& handSetupFactory() {
    // Built on first use, so a setter called early does not depend on the order in which static
    // objects are initialised. The login opener below is held the same way.
    static WritingHandSetupFactory factory;
    return factory;
}

NotesLoginOpener& loginOpener() {
    static NotesLoginOpener opener;
    return opener;
}

QRgb mix(QRgb from, QRgb to, double t) {
    // Each channel, alpha included, is rounded by itself: from 10 to 21 at t = 0.5 gives 15.5,
    // which becomes 16.
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return qRgba(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)),
                 channel(qAlpha(from), qAlpha(to)));
}

// Lays the text out centred at the width with the role's line height; returns the height
// and draws when a painter is given.
double layOut(const QString& content, const QFont& font, double lineHeight, double width, QPainter* painter) {
    QTextLayout layout(content, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line height of 0 means the font's own height for each line.
        const double height = lineHeight > 0 ? lineHeight : line.height();
        // The extra leading of a taller line is shared above and below the glyphs.
        line.setPosition(QPointF(0, y + (height - line.height()) / 2));
        y += height;
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, QPointF(0, 0));
    return y;
}

}  // namespace

// Injection points -----------------------------------------------------------------------

void setWritingHandSetupFactory(WritingHandSetupFactory factory) { handSetupFactory() = std::move(factory); }

// Without a factory the answer is a bare widget, so the flow still has its third page. That widget
// has no parent; the caller takes it over, as IntroductionFlow does with setParent().
QWidget* makeWritingHandSetup(const WritingHandSetupOptions& options) {
    if (handSetupFactory())
        return handSetupFactory()(options);
    return new QWidget();
}

void setNotesIntroductionLogin(NotesLoginOpener opener) { loginOpener() = std::move(opener); }

// IntroductionProgress -------------------------------------------------------------------

IntroductionProgress::IntroductionProgress(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("introduction-progress"));
    setAccessibleName(text::kProgressLabel + QString::number(step_ + 1));
    // The animation runs from 0 to 1 for every change of step. Its value is the share of the way
    // from from_ to step_, not a position of its own.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(series::SeriesCurves::easeInOutCubic());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        t_ = value.toDouble();
        update();
    });
}

// Stopped while this class's members still exist; the animation is a child and is deleted later,
// by the QObject base.
IntroductionProgress::~IntroductionProgress() { animation_->stop(); }

void IntroductionProgress::setStep(int step) {
    if (step == step_)
        return;
    from_ = step_;
    step_ = step;
    setAccessibleName(text::kProgressLabel + QString::number(step_ + 1));
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    animation_->stop();
    const int ms = series::SeriesMotion::duration(kAnimationMs);
    // A duration of 0 means no motion, so the bars take their final state at once and the
    // animation is not started.
    if (ms == 0) {
        t_ = 1;
        update();
        return;
    }
    t_ = 0;
    animation_->setDuration(ms);
    animation_->start();
    update();
}

// Blends "was active" into "is active". Going from step 0 to 1 at t = 0.25, bar 0 has 0.75, bar 1
// has 0.25 and bar 2 has 0. For steps 0 to 2 the three add up to 1 at each moment, so the row
// keeps its total width while it animates.
double IntroductionProgress::activeness(int index) const {
    const double was = index == from_ ? 1 : 0;
    const double is = index == step_ ? 1 : 0;
    return was + (is - was) * t_;
}

double IntroductionProgress::barWidth(int index) const {
    return kIdleWidth + (kActiveWidth - kIdleWidth) * activeness(index);
}

QRgb IntroductionProgress::barColor(int index) const {
    const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
    // A scheme whose outline variant is 0, fully transparent, would hide the idle bars, so they
    // take the onSurface colour instead.
    const QRgb idle = scheme.outlineVariant != 0 ? scheme.outlineVariant : scheme.onSurface;
    return mix(idle, scheme.primary, activeness(index));
}

// One active bar, two idle ones and a gap on both sides of each of the three: the same total that
// paintEvent() adds up.
QSize IntroductionProgress::sizeHint() const { return QSize(kActiveWidth + 2 * kIdleWidth + 6 * kGap, kHeight); }

void IntroductionProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double total = 0;
    for (int i = 0; i < 3; ++i)
        total += barWidth(i) + 2 * kGap;
    double x = (width() - total) / 2;
    const double y = (height() - kBarHeight) / 2.0;
    for (int i = 0; i < 3; ++i) {
        const double w = barWidth(i);
        painter.setBrush(QColor::fromRgba(barColor(i)));
        painter.drawRoundedRect(QRectF(x + kGap, y, w, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
        x += w + 2 * kGap;
    }
}

// IntroductionText ---------------------------------------------------------------------

IntroductionText::IntroductionText(Role role, const QString& content, QWidget* parent)
    : QWidget(parent), role_(role), text_(content) {
    setAccessibleName(content);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont IntroductionText::font(const QWidget* context, Role role) {
    const series::TextTheme& theme = series::Theme::of(context).textTheme;
    const series::TextStyle& style = role == Role::Title ? theme.headlineSmall : theme.bodyLarge;
    QFont font = context->font();
    // The text scale is applied before rounding: a size of 16 at a scale of 1.3 gives 20.8, drawn
    // at 21 pixels. The title is bold whatever weight the theme's style names.
    const double size = style.size.value_or(role == Role::Title ? 24 : 16) * series::SeriesMedia::of(context).textScale;
    // Qt refuses a pixel size of 0 or less, so a tiny scale ends at 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(role == Role::Title ? QFont::Bold : QFont::Weight(style.weight.value_or(400)));
    return font;
}

// Uses the same layOut() as paintEvent(), so the measured height fits the lines that are drawn;
// the font and the 1.6 line height must stay equal in both. Rounding up keeps the last line whole:
// two subtitle lines at 16 pixels take 51.2 and answer 52.
double IntroductionText::measure(const QWidget* context, Role role, const QString& content, double width) {
    const QFont f = font(context, role);
    const double lineHeight = role == Role::Subtitle ? 1.6 * f.pixelSize() : 0;
    return std::ceil(layOut(content, f, lineHeight, std::max(1.0, width), nullptr));
}

int IntroductionText::heightForWidth(int width) const { return int(measure(this, role_, text_, width)); }

QSize IntroductionText::sizeHint() const { return QSize(300, heightForWidth(300)); }

void IntroductionText::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    painter.setPen(QColor::fromRgba(role_ == Role::Title ? theme.colorScheme.onSurface : theme.colorScheme.onSurfaceVariant));
    const QFont f = font(this, role_);
    layOut(text_, f, role_ == Role::Subtitle ? 1.6 * f.pixelSize() : 0, width(), &painter);
}

// IntroductionPageLayout ----------------------------------------------------------------

IntroductionPageLayout IntroductionPageLayout::measure(const QWidget* context, QSizeF area) {
    using Role = IntroductionText::Role;
    IntroductionPageLayout l;
    const double w = area.width();
    const double h = area.height();
    const double textWidth = std::max(1.0, w - 2 * kPadding);
    // The taller of the two titles counts for both pages, so the subtitle starts at the same
    // height on each and does not jump while they slide.
    l.titleHeight = std::max(IntroductionText::measure(context, Role::Title, text::kWelcomeTitle, textWidth),
                             IntroductionText::measure(context, Role::Title, text::kLoginTitle, textWidth));
    l.textBlockHeight =
        kTitleGap + l.titleHeight + IntroductionText::measure(context, Role::Subtitle, text::kWelcomeSubtitle, textWidth);
    const QFont label = NotesActionButton::labelFont(context);
    const QFontMetricsF metrics(label);
    const double labelWidth = std::max(1.0, w - 96);
    const QString labels[] = {text::kLogin, text::kRegister, text::kGuest};
    // The 8 is the gap that IntroductionPage::place() leaves between the first and the second
    // button; the two must change together, or the stack no longer fills its block.
    l.buttonBlockHeight = 8;
    for (int i = 0; i < 3; ++i) {
        const double labelHeight =
            metrics.boundingRect(QRectF(0, 0, labelWidth, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, labels[i]).height();
        // The button grows with its label: a label 40.2 high gives 41 + 32 = 73, unless the
        // minimum height is larger. A longer wrapped label or a larger text scale therefore also
        // leaves less room for the illustration.
        l.buttonHeights[size_t(i)] = std::max(kMinButtonHeight, std::ceil(labelHeight) + 32);
        l.buttonBlockHeight += l.buttonHeights[size_t(i)];
    }
    // Texts and buttons are served first. The illustration gets what is left, up to its cap, and
    // shrinks to 0 in a low window.
    l.freeHeight = std::max(0.0, h - kPadding - l.buttonBlockHeight - kButtonGap - l.textBlockHeight - kPadding);
    l.artHeight = std::min(series::notesPhone(context) ? kPhoneArt : kWideArt, l.freeHeight);
    // Centres the illustration and the texts together above the buttons. IntroductionPage::place()
    // computes its `top` the same way, and the two must agree, because the flow draws the
    // illustration while the page places the texts below it.
    l.artTop = std::max(0.0, (h - kPadding - l.buttonBlockHeight - kButtonGap -
                              (l.artHeight + kArtGap + l.textBlockHeight)) / 2);
    return l;
}

// IntroductionPage -----------------------------------------------------------------------

IntroductionPage::IntroductionPage(bool loginPage, Actions actions, QWidget* parent)
    : QWidget(parent), loginPage_(loginPage) {
    setObjectName(loginPage ? QStringLiteral("introduction-login") : QStringLiteral("introduction-welcome"));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // place() sets the column's size itself; a resizable scroll area would force it to the
    // viewport's size.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    column_ = new QWidget();
    column_->setAutoFillBackground(false);
    title_ = new IntroductionText(IntroductionText::Role::Title, loginPage ? text::kLoginTitle : text::kWelcomeTitle, column_);
    subtitle_ = new IntroductionText(IntroductionText::Role::Subtitle,
                                     loginPage ? text::kLoginSubtitle : text::kWelcomeSubtitle, column_);
    title_->setAccessibleDescription(QStringLiteral("heading"));
    scroll_->setWidget(column_);

    const auto button = [this](NotesActionButton::Kind kind, const QString& label, std::function<void()> action) {
        auto* b = new NotesActionButton(kind, label, this);
        b->setFullyRounded(true);
        connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        return b;
    };
    if (loginPage) {
        primary_ = button(NotesActionButton::Kind::Filled, text::kLogin, std::move(actions.primary));
        registration_ = button(NotesActionButton::Kind::Outlined, text::kRegister, std::move(actions.registration));
        guest_ = button(NotesActionButton::Kind::Text, text::kGuest, std::move(actions.guest));
    } else {
        // The welcome page makes just this one button; the other two pointers stay null, which
        // setBusy() checks for.
        primary_ = button(NotesActionButton::Kind::Filled, text::kStart, std::move(actions.primary));
    }
}

void IntroductionPage::setBusy(bool busy) {
    for (NotesActionButton* b : {primary_, registration_, guest_}) {
        if (b)
            b->setEnabled(!busy);
    }
}

void IntroductionPage::setPageLayout(const IntroductionPageLayout& layout) {
    layout_ = layout;
    place();
}

void IntroductionPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void IntroductionPage::place() {
    using L = IntroductionPageLayout;
    const int w = width();
    const int h = height();
    const int inner = std::max(1, w - 2 * int(L::kPadding));
    // The block height counts all three buttons on both pages, so the welcome page, with a single
    // button, keeps its texts level with those of the login page. The buttons stand outside the
    // scroll area and stay in view when the texts scroll.
    const double aboveButtons = std::max(0.0, h - L::kPadding - layout_.buttonBlockHeight - L::kButtonGap);
    scroll_->setGeometry(int(L::kPadding), 0, inner, int(aboveButtons));

    const double subtitleHeight =
        IntroductionText::measure(this, IntroductionText::Role::Subtitle, subtitle_->text(), inner);
    // The shared block was measured with the welcome subtitle. This page's own subtitle may need
    // more lines, so the larger of the two heights counts.
    const double textBlock = std::max(layout_.textBlockHeight, L::kTitleGap + layout_.titleHeight + subtitleHeight);
    const double column = layout_.artHeight + L::kArtGap + textBlock;
    const double top = std::max(0.0, (aboveButtons - column) / 2);
    // The column is at least as tall as the scroll area. With 400 above the buttons, a content of
    // 300 starts at 50 in a column of 400; a content of 500 starts at 0 in a column of 500 and
    // scrolls.
    column_->resize(inner, int(std::ceil(std::max(aboveButtons, top + column))));
    // Leaves the illustration's space empty in the column, since the flow draws it over the page.
    const double textTop = top + layout_.artHeight + L::kArtGap;
    title_->setGeometry(0, int(std::lround(textTop)), inner, int(std::ceil(layout_.titleHeight)));
    subtitle_->setGeometry(0, int(std::lround(textTop + layout_.titleHeight + L::kTitleGap)), inner,
                           int(std::ceil(subtitleHeight)));

    // The buttons stand at the bottom of the button block.
    int bottom = h - int(L::kPadding);
    if (loginPage_) {
        // Stacked from the bottom up. With three heights of 48 and a bottom of 700, guest starts
        // at 652, registration at 604 and the primary button, after the gap of 8, at 548: together
        // 152, the block height measured in the layout.
        const int heights[] = {int(layout_.buttonHeights[0]), int(layout_.buttonHeights[1]), int(layout_.buttonHeights[2])};
        guest_->setGeometry(int(L::kPadding), bottom - heights[2], inner, heights[2]);
        bottom -= heights[2];
        registration_->setGeometry(int(L::kPadding), bottom - heights[1], inner, heights[1]);
        bottom -= heights[1] + 8;
        primary_->setGeometry(int(L::kPadding), bottom - heights[0], inner, heights[0]);
    } else {
        const int height = int(layout_.buttonHeights[0]);
        primary_->setGeometry(int(L::kPadding), bottom - height, inner, height);
    }
}

// IntroductionFlow -----------------------------------------------------------------------

IntroductionFlow::IntroductionFlow(NotesAppearance* appearance, std::function<void()> finished, QWidget* parent)
    : QWidget(parent), appearance_(appearance), finished_(std::move(finished)) {
    setObjectName(QStringLiteral("introduction-flow"));
    progress_ = new IntroductionProgress(this);
    viewport_ = new QWidget(this);
    viewport_->setObjectName(QStringLiteral("introduction-pages"));
    welcome_ = new IntroductionPage(false, {.primary = [this] { next(1); }, .registration = {}, .guest = {}}, viewport_);
    login_ = new IntroductionPage(true,
                                  {.primary = [this] { logIn(false); },
                                   .registration = [this] { logIn(true); },
                                   .guest = [this] { next(2); }},
                                  viewport_);
    // The hand setup keeps the callback below, which may be called after the flow is gone; the
    // guarded pointer then reads null and the call does nothing.
    QPointer<IntroductionFlow> self(this);
    handSetup_ = makeWritingHandSetup({.firstLaunch = true,
                                       .embedded = true,
                                       .extraOffset = kHandSetupOffset,
                                       .appearance = appearance_,
                                       .onSaved = [self] {
                                           if (self && self->finished_)
                                               self->finished_();
                                       }});
    // The viewport takes ownership here, since the setup was made without a parent.
    handSetup_->setParent(viewport_);
    art_ = new SeriesOnboardingArt(viewport_);
    art_->raise();

    pageAnimation_ = new QVariantAnimation(this);
    pageAnimation_->setEasingCurve(series::SeriesCurves::easeInOutCubic());
    connect(pageAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toDouble()); });

    // Page-snapping swipes, none while busy.
    drag_ = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal, viewport_);
    series::PointerArea::attach(viewport_)->addRecognizer(drag_);
    connect(drag_, &series::DragRecognizer::dragStart, this, [this](const series::DragDetails&) {
        // A drag that starts while busy stays ignored to its end, even if the login finishes in
        // the meantime.
        dragging_ = !busy_;
        // The finger takes over from a running slide at the position reached so far.
        if (dragging_)
            pageAnimation_->stop();
    });
    connect(drag_, &series::DragRecognizer::dragUpdate, this, [this](const series::DragDetails& details) {
        if (!dragging_ || busy_ || viewport_->width() <= 0)
            return;
        // Dragging left moves on: with a width of 400, a move of -100 from position 0 gives 0.25.
        // The clamp stops the pages at the first and the last one.
        setPosition(std::clamp(position_ - details.delta.x() / viewport_->width(), 0.0, 2.0));
    });
    connect(drag_, &series::DragRecognizer::dragEnd, this, [this](const series::DragDetails& details) {
        // The flag is cleared in any case, so an end without an accepted start moves nothing.
        if (!std::exchange(dragging_, false) || busy_)
            return;
        // A slow release goes to the nearest page, a fling to the next one in its direction. From
        // 0.3, a slow release returns to 0, a fast one to the left goes to 1 and a fast one to the
        // right to 0.
        double target = std::round(position_);
        if (details.velocity.x() < -kFlingVelocity)
            target = std::ceil(position_);
        else if (details.velocity.x() > kFlingVelocity)
            target = std::floor(position_);
        target = std::clamp(target, 0.0, 2.0);
        if (series::SeriesMotion::reduced())
            setPosition(target);
        else
            animateTo(target);
    });
    // A cancelled drag has no velocity to go by, so the view settles on the nearest page.
    connect(drag_, &series::DragRecognizer::dragCancel, this, [this] {
        if (std::exchange(dragging_, false))
            animateTo(std::round(position_));
    });
}

IntroductionFlow::~IntroductionFlow() { pageAnimation_->stop(); }

// The hand setup is not an IntroductionPage, so index 2 answers null just like an index out of
// range.
IntroductionPage* IntroductionFlow::page(int index) const {
    return index == 0 ? welcome_ : index == 1 ? login_ : nullptr;
}

// Ignored while a login runs. With reduced motion the page changes at once, after stopping any
// slide that would go on moving it.
void IntroductionFlow::next(int step) {
    if (busy_)
        return;
    if (series::SeriesMotion::reduced()) {
        pageAnimation_->stop();
        setPosition(step);
        return;
    }
    animateTo(step);
}

void IntroductionFlow::animateTo(double target) {
    pageAnimation_->stop();
    // Already there, so there is nothing to animate. Targets are whole numbers that setPosition()
    // stores as given, which makes the exact comparison hold.
    if (position_ == target)
        return;
    pageAnimation_->setStartValue(position_);
    pageAnimation_->setEndValue(target);
    pageAnimation_->setDuration(kPageMs);
    pageAnimation_->start();
}

// Moves at once and, unlike next(), does not ask whether the flow is busy. The step is set
// outright; setStep() returns early when the progress already shows it.
void IntroductionFlow::jumpTo(int step) {
    pageAnimation_->stop();
    setPosition(step);
    step_ = step;
    progress_->setStep(step);
}

void IntroductionFlow::logIn(bool registration) {
    if (busy_)
        return;
    // Noted before the lock: a slide still running can change step_ while the login is open.
    const int remembered = step_;
    setBusy(true);
    // Without an opener the login counts as refused and takes the same path back as a real
    // refusal.
    QFuture<std::optional<bool>> login = loginOpener() ? loginOpener()(this, registration)
                                                       : engine::readyFuture(std::optional<bool>(false));
    // The login may outlast the flow, so the callback and the timer below both check this pointer
    // first.
    QPointer<IntroductionFlow> self(this);
    engine::whenDone(login, [self, remembered](QFuture<std::optional<bool>> done) {
        if (!self)
            return;
        // The lock must go before next(2), which does nothing while busy.
        self->setBusy(false);
        bool success = false;
        try {
            // An empty answer, a false one and an exception are treated alike: the login did not
            // succeed.
            success = engine::takeResult(done).value_or(false);
        } catch (...) {
            success = false;
        }
        if (success) {
            self->next(2);
            return;
        }
        // Back to the step the login started from, once the page view has settled.
        QTimer::singleShot(0, self, [self, remembered] {
            // A flow that is hidden or has no width is left where it is.
            if (self && self->isVisible() && self->viewport_->width() > 0)
                self->jumpTo(remembered);
        });
    });
}

void IntroductionFlow::setBusy(bool busy) {
    busy_ = busy;
    welcome_->setBusy(busy);
    login_->setBusy(busy);
    // A drag under way is ended here and settles on the nearest page; its later end event finds
    // dragging_ false and does nothing.
    if (busy && dragging_) {
        dragging_ = false;
        animateTo(std::round(position_));
    }
}

void IntroductionFlow::setPosition(double position) {
    position_ = position;
    placePages();
    // The step changes halfway between two pages: 0.49 is still step 0, 0.5 is step 1. The
    // progress is told just when the step differs, so a drag within one page does not restart its
    // animation.
    const int nearest = int(std::lround(position_));
    if (nearest != step_) {
        step_ = nearest;
        progress_->setStep(step_);
    }
}

void IntroductionFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void IntroductionFlow::place() {
    progress_->setGeometry(kSideGap, kTopGap, std::max(0, width() - 2 * kSideGap), IntroductionProgress::kHeight);
    viewport_->setGeometry(0, kHandSetupOffset, width(), std::max(0, height() - kHandSetupOffset));
    // Measured after the viewport has its new geometry, because the layout depends on that size;
    // the pages come last, as the illustration's place needs the fresh layout.
    layout_ = IntroductionPageLayout::measure(this, viewport_->size());
    welcome_->setPageLayout(layout_);
    login_->setPageLayout(layout_);
    placePages();
}

void IntroductionFlow::placePages() {
    const int w = viewport_->width();
    const int h = viewport_->height();
    // The hand setup is held by a guarded pointer and may be null here, in which case the loop
    // passes over it.
    const QList<QWidget*> pages{welcome_, login_, handSetup_.data()};
    for (int i = 0; i < pages.size(); ++i) {
        if (!pages[i])
            continue;
        // With a width of 400 and position 0.25 the pages stand at -100, 300 and 700, so the third
        // one is hidden.
        const int x = int(std::lround((i - position_) * w));
        pages[i]->setGeometry(x, 0, w, h);
        // Pages wholly outside the view take no focus and paint nothing.
        pages[i]->setVisible(x > -w && x < w);
    }
    // The illustration stays on the first two pages and slides out toward the hand setup.
    const double shift = std::min(std::max(position_ - 1, 0.0), 1.0) * w;
    const int artHeight = int(std::floor(layout_.artHeight));
    art_->setGeometry(int(std::lround(IntroductionPageLayout::kPadding - shift)), int(std::lround(layout_.artTop)),
                      std::max(0, w - 2 * int(IntroductionPageLayout::kPadding)), artHeight);
    art_->setVisible(artHeight > 0 && shift < w);
    art_->raise();
}

// showNotesIntroduction --------------------------------------------------------------------

QFuture<void> showNotesIntroduction(QWidget* context, bool preview, NotesAppearance* appearance) {
    NotesAppearance* store = appearance ? appearance : &NotesAppearance::instance();
    auto promise = engine::startedPromise<void>();
    series::SeriesNavigator* navigator = context ? series::SeriesNavigator::root(context) : nullptr;
    // With no navigator there is no sheet to show; the caller gets a future that is already
    // finished.
    if (!navigator) {
        promise->finish();
        return promise->future();
    }
    auto builder = [store] {
        // The hand setup closes the sheet with true once it has saved the hand.
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto* flow = new IntroductionFlow(store, [holder] {
            if (*holder)
                notesPopSheet(*holder, true);
        });
        *holder = flow;
        return notesAdaptiveDialog(new NotesSettingsCardSize(flow), {.elevation = 0, .radius = 24});
    };
    // Only a preview goes without the guard; otherwise a guard that answers false is set on the
    // route.
    series::SeriesRoute* route = notesFormSheetRoute(context, builder, preview);
    if (!preview)
        route->setPopGuard([] { return false; });
    QPointer<QWidget> caller(context);
    engine::whenDone(navigator->pushFor<bool>(route), [promise, preview, caller, store](QFuture<std::optional<bool>> done) {
        std::optional<bool> result;
        if (done.isFinished() && !done.isCanceled() && done.resultCount() > 0)
            result = done.result();
        // Completion is recorded just when the sheet answered true, this is no preview, the caller
        // is still on screen and a hand is set. In every other case the flag stays untouched and
        // the future still finishes.
        if (!result.value_or(false) || preview || !caller || !caller->isVisible() || !store->handedness) {
            promise->finish();
            return;
        }
        // Set before update(), which encodes the fields during the call.
        store->onboardingComplete = true;
        engine::whenDone(store->update(), [promise, caller, store](QFuture<bool> saved) {
            bool ok = false;
            try {
                ok = engine::takeResult(saved);
            } catch (...) {
                ok = false;
            }
            if (!ok) {
                // Taken back when the save fails, so memory does not claim what the file lacks and
                // a later update() does not store it. Setting the field sends no signal, so
                // listeners are not told of the return.
                store->onboardingComplete = false;
                if (caller && caller->isVisible())
                    showNotesSnackBar(caller, text::kCompletionFailed, 4000);
            }
            // Finishes after a failed save as well; the future says that the introduction has
            // ended, not that it was recorded.
            promise->finish();
        });
    });
    return promise->future();
}

}  // namespace notes
