#pragma once

// The root view: owns the theme, the navigator and the wrappers over every page, from
// outside in: the update gate, the hidden-notes curtain, the on-screen keyboard
// behaviour, then the navigator, whose home page is the device-login link gate around
// the launch screen. It follows the preferences store: a new theme or mode is applied
// in place, cross-faded over 200 ms, without building any widget again.

#include "corvelle_ui/Theme.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace series {
class SeriesNavigator;
template <class T>
class AnimatedValue;
}  // namespace series

namespace notes {

class SeriesAppUpdateGate;

class NotesApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThemeChangeMs = 200;
    static constexpr const char* kTitle = "Quillvane";

    explicit NotesApp(QWidget* parent = nullptr);
    ~NotesApp() override;

    // True when no device-login link has arrived, the preferences are loaded and the
    // first run is not complete; fixed at its first read.
    bool startsWithWelcome();

    series::SeriesNavigator* navigator() const { return navigator_; }
    SeriesAppUpdateGate* updateGate() const { return gate_; }
    // The theme in force now (between two themes while one changes) and the one it goes to.
    const series::Theme& theme() const { return current_; }
    const series::Theme& targetTheme() const { return target_; }
    bool themeChanging() const;

    // The theme the preferences ask for: the light or dark theme by the theme mode, the
    // system's brightness for the mode "system".
    static series::Theme preferredTheme();
    // Two themes mixed at t: colours blend, every other value is taken from the nearer one.
    static series::Theme lerpTheme(const series::Theme& a, const series::Theme& b, double t);
    // The page background colour of a theme.
    static QColor backgroundOf(const series::Theme& theme);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followPreferences();
    void applyTheme(const series::Theme& theme);

    std::optional<bool> startsWithWelcome_;
    series::Theme from_;
    series::Theme target_;
    series::Theme current_;
    series::AnimatedValue<double>* themeProgress_ = nullptr;
    SeriesAppUpdateGate* gate_ = nullptr;  // a child
    series::SeriesNavigator* navigator_ = nullptr;  // inside the gate
};

}  // namespace notes
