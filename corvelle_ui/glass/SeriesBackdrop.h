#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;

namespace series {

// The blurred backdrop inside a glass surface. The surface owns one (a child object of
// its widget), sets the sigma and shape, and calls paint() first in its paintEvent, then
// draws its tint, border and content on top.
//
// What lies beneath is captured per stratum: the nearest ancestor (or the surface itself)
// whose dynamic property "seriesBackdropStratum" is true, else the surface itself. Route
// hosts are strata; everything above a stratum's boundary is never captured. All surfaces
// of one stratum share one capture and one blurred image per sigma. A whole-window stratum
// (the default for marked widgets: route hosts) captures its full rect, so surfaces that
// move inside it only sample another part of the image. An in-page stratum (marked with
// kind "page", or the surface itself) captures the union of its surfaces grown by 3 sigma.
//
// Captures and blurs run in BackdropScheduler after the triggering event, never while
// painting; paint() draws the last blurred image.
class SeriesBackdrop : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStratumProperty = "seriesBackdropStratum";
    static constexpr const char* kStratumKindProperty = "seriesBackdropStratumKind";

    enum class StratumKind { WholeWindow, Page };

    explicit SeriesBackdrop(QWidget* host, qreal sigma = 30);
    ~SeriesBackdrop() override;

    QWidget* host() const { return host_; }

    qreal sigma() const { return sigma_; }
    void setSigma(qreal sigma);

    // The clip of the blurred image in host coordinates; empty means the host's rect.
    void setShape(const QPainterPath& path);
    QPainterPath shape() const;

    // The modal scrim of the route beneath, drawn over the blurred image at its current
    // alpha, so that a fading barrier never needs a new capture. Transparent: none.
    void setScrim(const QColor& color);
    QColor scrim() const { return scrim_; }

    // Draws the host's part of the stratum's blurred image, filling shape() with it
    // (anti-aliased), then the scrim. Draws nothing until the first capture has run.
    void paint(QPainter& painter, qreal opacity = 1.0) const;
    bool hasImage() const;

    QWidget* stratum() const;
    bool wholeWindowStratum() const;
    // The window rect the stratum must capture for this surface.
    QRect neededRect() const;

    quint64 paintCount() const { return paintCount_; }

    // Marks `widget` as a stratum boundary (route hosts, chrome containers).
    static void markStratum(QWidget* widget, StratumKind kind = StratumKind::WholeWindow);
    // Content beneath glass in the window of `context` changed without scrolling.
    static void invalidate(QWidget* context);

private:
    QPointer<QWidget> host_;
    qreal sigma_;
    QPainterPath shape_;
    QColor scrim_ = Qt::transparent;
    mutable quint64 paintCount_ = 0;
};

}  // namespace series
