/*
 * Puts up the root widget with its wrappers around the navigator, and carries a change of the
 * preferences through to the screen. followPreferences compares the wanted theme with target_ and
 * restarts themeProgress_; each change of that value makes lerpTheme mix from_ and target_, and
 * applyTheme stores the mix in current_, installs it, sets the palette and repaints. The
 * constructor relies on its order: a theme is in force before the first child is made.
 */
#include "app/NotesApp.h"

#include "account/NotesDeviceLoginLinkGate.h"
#include "account/NotesLoginLinks.h"
#include "app/LaunchScreen.h"
#include "app/MobileKeyboardBehavior.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "library/HiddenNotesCurtain.h"
#include "design/NotesColorChooser.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesPaletteDialog.h"
#include "shell/SeriesAppUpdateGate.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>


namespace notes {

namespace {

QRgb blend(QRgb a, QRgb b, double t) { return series::seriesLerp(QColor::fromRgba(a), QColor::fromRgba(b), t).rgba(); }

// An unset colour can't be mixed, so unless both are set the result switches over at the middle: t
// = 0.49 still gives a, 0.5 gives b, even where that one is empty.
std::optional<QRgb> blend(const std::optional<QRgb>& a, const std::optional<QRgb>& b, double t) {
    if (a && b)
        return blend(*a, *b, t);
    return t < 0.5 ? a : b;
}

// The platform's brightness, read from its palette before the application sets any.
series::Brightness systemBrightness() {
    // Read once and kept: later calls return the first answer whatever the palette has become.
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    static const series::Brightness brightness =
        QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? series::Brightness::Dark
                                                                             : series::Brightness::Light;
    return brightness;
}

QPalette paletteOf(const series::Theme& theme, const QPalette& base) {
    QPalette p = base;
    const auto color = [](QRgb rgba) { return QColor::fromRgba(rgba); };
    p.setColor(QPalette::Window, NotesApp::backgroundOf(theme));
    p.setColor(QPalette::WindowText, color(theme.colorScheme.onSurface));
    p.setColor(QPalette::Text, color(theme.colorScheme.onSurface));
    p.setColor(QPalette::Base, color(theme.colorScheme.surfaceContainerLowest));
    p.setColor(QPalette::AlternateBase, color(theme.colorScheme.surfaceContainerLow));
    p.setColor(QPalette::Button, color(theme.colorScheme.surfaceContainerHigh));
    p.setColor(QPalette::ButtonText, color(theme.colorScheme.onSurface));
    p.setColor(QPalette::Highlight, color(theme.colorScheme.primary));
    p.setColor(QPalette::HighlightedText, color(theme.colorScheme.onPrimary));
    p.setColor(QPalette::PlaceholderText, color(theme.colorScheme.onSurfaceVariant));
    p.setColor(QPalette::ToolTipBase, color(theme.colorScheme.inverseSurface));
    p.setColor(QPalette::ToolTipText, color(theme.colorScheme.onInverseSurface));
    return p;
}

}  // namespace

series::Theme NotesApp::preferredTheme() {
    series::Brightness brightness = systemBrightness();
    switch (NotesAppearance::instance().themeMode) {
    case ThemeMode::Light:
        brightness = series::Brightness::Light;
        break;
    case ThemeMode::Dark:
        brightness = series::Brightness::Dark;
        break;
    case ThemeMode::System:
        break;
    }
    return NotesAppearance::theme(brightness);
}

series::Theme NotesApp::lerpTheme(const series::Theme& a, const series::Theme& b, double t) {
    // The ends are returned whole, so a finished fade leaves exactly the target, with no rounding
    // from a blend; this also clamps a t outside 0 to 1.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    // Supplies the fields that aren't blended below: at t = 0.25 they are a's, while the colours
    // lie a quarter of the way to b's.
    series::Theme mixed = t < 0.5 ? a : b;
    mixed.colorScheme = series::ColorScheme::lerp(a.colorScheme, b.colorScheme, t);
    mixed.scaffoldBackground = blend(a.scaffoldBackground, b.scaffoldBackground, t);
    mixed.dividerColor = blend(a.dividerColor, b.dividerColor, t);
    mixed.dialogTheme.background = blend(a.dialogTheme.background, b.dialogTheme.background, t);
    mixed.bottomSheetTheme.background = blend(a.bottomSheetTheme.background, b.bottomSheetTheme.background, t);
    return mixed;
}

QColor NotesApp::backgroundOf(const series::Theme& theme) {
    return QColor::fromRgba(theme.scaffoldBackground.value_or(theme.colorScheme.surface));
}

NotesApp::NotesApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notes-app"));
    setWindowTitle(QString::fromLatin1(kTitle));
    // Qt then doesn't clear the widget before painting, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The one locale the application supports.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    target_ = current_ = from_ = preferredTheme();
    applyTheme(current_);
    themeProgress_ = new series::AnimatedValue<double>(1.0, this);
    // Each step mixes the two fixed ends afresh, not the last mix, so rounding doesn't add up: 50
    // ms into the 200 the value is 0.25.
    connect(themeProgress_, &series::AnimatedValueBase::changed, this,
            [this] { applyTheme(lerpTheme(from_, target_, themeProgress_->value())); });

    navigator_ = new series::SeriesNavigator();
    navigator_->addObserver(series::SeriesNavigationHistory::instance());
    // The layer above every route that toasts and notices are put on: made now, so that
    // the first of them has somewhere to show.
    navigator_->overlay();
    auto* keyboard = new MobileKeyboardBehavior(navigator_);
    auto* curtain = new HiddenNotesCurtain(keyboard);
    gate_ = new SeriesAppUpdateGate(curtain, !startsWithWelcome(), this);
    gate_->setGeometry(rect());

    // The home page shows at once, without an entering transition.
    auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* {
        return new NotesDeviceLoginLinkGate(new LaunchScreen());
    });
    home->settings().transitionMs = 0;
    home->settings().reverseTransitionMs = 0;
    navigator_->push(home);

    connect(&NotesAppearance::instance(), &NotesAppearance::changed, this, &NotesApp::followPreferences);

    // The forms' colour buttons choose with the application's colour palette.
    setNotesColorChooser([](QWidget* context, quint32 current, const QList<quint32>& saved) {
        return showNotesPalette(context, current, saved);
    });
}

NotesApp::~NotesApp() {
    // The children, the navigator among them, are deleted by QWidget's destructor after this body,
    // so the pointer is still good here.
    if (navigator_)
        navigator_->removeObserver(series::SeriesNavigationHistory::instance());
}

bool NotesApp::startsWithWelcome() {
    // An empty optional means not yet asked, which a stored false must not be confused with.
    if (!startsWithWelcome_) {
        const NotesAppearance& appearance = NotesAppearance::instance();
        startsWithWelcome_ =
            !NotesLoginLinks::instance()->received() && appearance.loaded() && !appearance.onboardingComplete;
    }
    return *startsWithWelcome_;
}

bool NotesApp::themeChanging() const { return themeProgress_->isAnimating(); }

void NotesApp::followPreferences() {
    const series::Theme wanted = preferredTheme();
    // Compared with target_, not current_, so an unrelated preference changed in mid-fade doesn't
    // restart it.
    if (wanted == target_)
        return;
    // In mid-fade current_ is a mix, so the new fade goes on from the colours on screen. Both ends
    // must be set before the jump to 0, as a change of the value mixes them.
    from_ = current_;
    target_ = wanted;
    themeProgress_->jumpTo(0.0);
    themeProgress_->animateTo(1.0, kThemeChangeMs, series::SeriesCurves::linear());
}

void NotesApp::applyTheme(const series::Theme& theme) {
    current_ = theme;
    series::SeriesTheme::install(this, theme);
    setPalette(paletteOf(theme, palette()));
    update();
}

void NotesApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != this)
        window()->setWindowTitle(QString::fromLatin1(kTitle));
}

void NotesApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // There is no layout: the gate is sized by hand, here and once in the constructor, and is null
    // until made there.
    if (gate_)
        gate_->setGeometry(rect());
}

void NotesApp::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundOf(current_));
}

}  // namespace notes
