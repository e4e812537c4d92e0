#pragma once

#include "corvelle_ui/Theme.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QWidget>

namespace series {
class ShadowRegistration;
struct ShadowStyle;
}

namespace notes {

// The single child of a surface, laid over its whole area (null when it has none).
QWidget* surfaceChild(const QWidget* surface);
// Replaces a surface's child (the old one is deleted).
void setSurfaceChild(QWidget* surface, QWidget* child);

// Sets a shadow registration's style only when it differs (each set repaints the host).
void updateShadowStyle(series::ShadowRegistration* shadow, const series::ShadowStyle& style);

// Tells a widget when what it reads from its surroundings may have changed: its parent
// chain, or any inherited value (theme, glass darkness, sheet scopes) carried on the
// way up. Surfaces that choose their colours from the context use one.
class GlassContextWatch : public QObject {
    Q_OBJECT
public:
    explicit GlassContextWatch(QWidget* watched);
    ~GlassContextWatch() override;

    // Looks the chain up again; tells when the values found differ from before.
    void rewatch();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Connects to the values on the way up; whether they differ from the last ones.
    bool connectChain();
    void scheduleRewatch();

    QPointer<QWidget> watched_;
    QList<QMetaObject::Connection> connections_;
    QList<QPointer<QObject>> values_;
    QList<QPointer<QWidget>> ancestors_;
    bool pending_ = false;
};

// Content that sits on glass: it finds whether the glass beneath is dark, gives its child
// the matching theme (foreground white on dark glass, 0xFF161B1A on light glass) and
// carries that darkness for everything inside it.
class GlassForeground : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kLightForeground = 0xFF161B1A;
    static constexpr QRgb kDarkForeground = 0xFFFFFFFF;

    explicit GlassForeground(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const;
    // Replaces the child (the old one is deleted).
    void setChild(QWidget* child);

    bool dark() const { return dark_; }
    QRgb foreground() const { return foregroundFor(dark_); }

    // Whether the glass behind `context` is dark: the nearest glass backdrop's flag, or
    // outside any glass whether the theme is dark. Glass surfaces and card themes ask it.
    static bool darkBackdropOf(const QWidget* context);
    static QRgb foregroundFor(bool dark) { return dark ? kDarkForeground : kLightForeground; }
    // The theme of content on glass of that darkness, over the surrounding theme.
    static series::Theme themeFor(const series::Theme& surrounding, bool dark);
    // Gives a widget a default text and icon colour (its palette's text roles).
    static void applyForeground(QWidget* widget, QRgb color);

Q_SIGNALS:
    void darkChanged(bool dark);

private:
    void refresh();

    bool dark_ = false;
    bool applied_ = false;
    GlassContextWatch* watch_;
};

}  // namespace notes
