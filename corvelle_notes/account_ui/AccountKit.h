#pragma once

// The small kit that the login and profile pages share: their colours, a plain text view,
// a titled sheet header, the account icons, the painted passkey glyph, the Google and
// Apple marks, the outlined sign-in button and the press motion every button of these
// pages moves with.

#include <QAbstractButton>
#include <QFuture>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <functional>

#include "corvelle_ui/controls/SeriesSheetHeader.h"

class QVariantAnimation;

namespace notes {

// The account pages' colours for a widget's theme.
struct AppPalette {
    bool dark = false;
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb onSurface = 0;
    QRgb outline = 0;
    QRgb error = 0;

    static AppPalette of(const QWidget* context);
    // The brand blue lightened on dark themes; the primary itself otherwise.
    QRgb accent() const;
};

// A font of the interface at `pixelSize` logical pixels times the context's text scale.
QFont accountFont(const QWidget* context, double pixelSize, int weight, double letterSpacing = 0);

// A plain text view: text, font and alignment.
class UiText : public QLabel {
    Q_OBJECT
public:
    UiText(const QString& text, const QFont& style, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
           QWidget* parent = nullptr);
};

// The sheet header with its drag handle and the title in 18 px semibold, without leading
// or trailing controls.
class CorvelleSheetHeader : public series::SeriesSheetHeader {
    Q_OBJECT
public:
    explicit CorvelleSheetHeader(const QString& title, QWidget* parent = nullptr);
};

// The account icon set, drawn from "assets/icons/account/<name>.svg".
enum class LicensedPostGlyph { Eye, Inappropriate, Lock, Mail, Edit };
QString licensedPostFile(LicensedPostGlyph glyph);

// Draws a glyph of the set at a size, tinted with a colour.
class LicensedPostIcon : public QWidget {
    Q_OBJECT
public:
    LicensedPostIcon(LicensedPostGlyph glyph, int size, QRgb color, QWidget* parent = nullptr);
    LicensedPostGlyph glyph() const { return glyph_; }
    void setGlyph(LicensedPostGlyph glyph);
    void setColor(QRgb color);
    QRgb color() const { return color_; }
    static void paint(QPainter& painter, LicensedPostGlyph glyph, const QRectF& box, QRgb color);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LicensedPostGlyph glyph_;
    int size_;
    QRgb color_;
};

// The mail glyph at 23 px.
class CorvelleMailIcon : public LicensedPostIcon {
    Q_OBJECT
public:
    explicit CorvelleMailIcon(QRgb color, int size = 23, QWidget* parent = nullptr)
        : LicensedPostIcon(LicensedPostGlyph::Mail, size, color, parent) {}
};

// The painted glyphs: a key for passkeys.
enum class CorvelleActionGlyph { Passkey };

// Paints a glyph stroked in a colour, its 32 x 32 design square scaled to the box.
struct CorvelleActionPainter {
    static void paint(QPainter& painter, CorvelleActionGlyph glyph, const QRectF& box, const QColor& color);
};

// The glyph on a 24 x 24 canvas in the theme's on-surface colour.
class CorvelleActionIcon : public QWidget {
    Q_OBJECT
public:
    explicit CorvelleActionIcon(CorvelleActionGlyph glyph = CorvelleActionGlyph::Passkey, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CorvelleActionGlyph glyph_;
};

enum class SeriesAccountMark { Google, Apple };

// A decoded mark and the box of its visible pixels (alpha above 15).
struct LoginBrandImage {
    QImage image;
    QRect crop;
    // Where the crop is drawn in a box: its size fitted in, proportions kept, centred.
    QRectF destination(const QSizeF& box) const;
    static QRect visibleBounds(const QImage& image);
};

// The mark of one provider in a 24 x 24 box. The images load once per mark for the
// process, from "assets/images/account-<mark>.png"; until then (or when the load failed)
// the box stays empty. The Apple mark takes the on-surface colour, the Google mark keeps
// its own colours.
class LoginProviderMark : public QWidget {
    Q_OBJECT
public:
    explicit LoginProviderMark(SeriesAccountMark mark, QWidget* parent = nullptr);
    SeriesAccountMark mark() const { return mark_; }
    static QFuture<LoginBrandImage> load(SeriesAccountMark mark);
    // The number of mark images decoded in this process.
    static int decodeCount();
    // Paints the mark in a box when its image has loaded; false while it has not.
    static bool paint(QPainter& painter, SeriesAccountMark mark, const QRectF& box, QRgb onSurface);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SeriesAccountMark mark_;
};

// The press motion of the account pages' buttons: pressed in over 90 ms, released over
// 180 ms (ease-out cubic both ways). A quick tap still shows the whole press: the release
// waits for the press-in to finish. With reduced motion nothing moves. The button is drawn
// moved down by 1.2 px (strong) or 0.5 px (light) and scaled by 1 - 0.015 or 1 - 0.008
// times the eased value; hit-testing keeps the untransformed box.
class AuthPressMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int kForwardMs = 90;
    static constexpr int kReverseMs = 180;

    AuthPressMotion(QAbstractButton* control, bool strong);
    ~AuthPressMotion() override;

    bool strong() const { return strong_; }
    // The linear value 0..1 and its eased form.
    double value() const { return value_; }
    double eased() const;
    double offsetY() const;
    double scale() const;
    // The transform about the control's centre.
    QTransform transform(const QSizeF& size) const;
    // The state overlay: transparent while disabled, pressed 12 % / 7 %, focused 8 %,
    // hovered 4 % of the base colour (on-primary for strong, primary for light).
    QColor overlay(const QColor& base, bool hovered) const;
    bool releasePending() const { return releasePending_; }

    // Brings the motion up to date with the control's state.
    void sync();

private:
    void run(double target);
    void setValue(double value);

    QPointer<QAbstractButton> control_;
    bool strong_;
    QVariantAnimation* animation_ = nullptr;
    double value_ = 0;
    bool pressed_ = false;
    bool releasePending_ = false;
};

// A button that moves with AuthPressMotion. Subclasses paint their face in paintFace,
// with the painter already transformed.
class AuthPressButton : public QAbstractButton {
    Q_OBJECT
public:
    AuthPressButton(bool strong, QWidget* parent = nullptr);
    AuthPressMotion* motion() const { return motion_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    virtual void paintFace(QPainter& painter) = 0;
    // The colour whose state overlay covers the face; none for no overlay.
    virtual QColor overlayBase() const;
    virtual QPainterPath overlayShape() const;

private:
    AuthPressMotion* motion_;
};

// The outlined sign-in button, 48 high at full width: the mark centred in a 24 x 24 box
// 28 px from the left, the label centred between 68 px from the left and 12 px from the
// right (17 px semibold, one line, elided). Disabled without an action.
class SeriesProviderButton : public AuthPressButton {
    Q_OBJECT
public:
    using MarkPainter = std::function<void(QPainter& painter, const QRectF& box, const QWidget* context)>;
    static constexpr int kHeight = 48;

    SeriesProviderButton(const QString& label, MarkPainter mark, std::function<void()> action = {},
                         QWidget* parent = nullptr);
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static MarkPainter brandMark(SeriesAccountMark mark);
    static MarkPainter passkeyMark();
    static MarkPainter qrMark();

protected:
    void paintFace(QPainter& painter) override;
    QColor overlayBase() const override;
    QPainterPath overlayShape() const override;

private:
    MarkPainter mark_;
    std::function<void()> action_;
    bool enabledByCaller_ = true;
};

}  // namespace notes
