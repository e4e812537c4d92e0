#pragma once

// The round glass button of the editor's toolbars: an icon on an optional glass circle,
// with the press motion of glass controls. Buttons labelled "戻る" or "閉じる", or showing
// a back or close icon, are navigation buttons: their tap is staged and a long press
// offers the destination menu. For assistive technology the whole is one button named
// by the label, enabled only with an action.

#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

struct GlassButtonOptions {
    // None: the button is disabled.
    std::function<void()> onPressed;
    // The tooltip and the accessible name.
    QString label;
    std::optional<QString> destinationLabel;
    // A glass circle behind the icon.
    bool glass = true;
    bool motion = true;
    double size = 42;
    // The icon in the theme's primary colour in place of the one the backdrop or theme
    // gives (still dimmed while disabled): a switch that is on.
    bool primaryIcon = false;
};

class GlassButton : public QWidget {
    Q_OBJECT
public:
    using Options = GlassButtonOptions;

    static constexpr int kSpace = 3;
    static constexpr double kDisabledAlpha = 0.35;

    // The dynamic property of an icon widget whose painting depends on nothing around it
    // (as a NotesIcon or a SeriesGlyph): the button keeps it out of its child widgets.
    static constexpr const char* kPaintsAlone = "glassButtonPaintsAlone";

    // Takes ownership of `icon`.
    GlassButton(QWidget* icon, Options options, QWidget* parent = nullptr);
    ~GlassButton() override;

    void setOptions(Options options);
    const Options& options() const { return options_; }

    // "戻る" or "閉じる", a back or close glyph, or a NotesIcon "back" or "close".
    static bool isNavigationButton(const QString& label, const QWidget* icon);
    bool isNavigationButton() const { return isNavigationButton(options_.label, icon_); }

    QWidget* icon() const { return icon_; }
    // The icon's colour: the theme's primary colour when asked, else by the backdrop on
    // glass (white or 0xFF161B1A), else the theme's on-surface colour; at alpha 0.35 when
    // disabled.
    QRgb iconColor() const;
    series::SeriesGlassNavigationMotion* motion() const { return motion_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    series::SeriesGlassNavigationMotion::Options motionOptions() const;
    QWidget* content(series::SeriesGlassNavigationMotion& motion, bool glass);

    QPointer<QWidget> icon_;
    Options options_;
    series::SeriesGlassNavigationMotion* motion_ = nullptr;
};

}  // namespace notes
