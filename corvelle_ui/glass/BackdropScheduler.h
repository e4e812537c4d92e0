#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>

class QAbstractScrollArea;
class QTimer;
class QWidget;

namespace series {

class SeriesBackdrop;

// Decides when glass recaptures and reblurs what lies beneath it (one process-wide
// instance). Triggers are explicit or hooked, never paint events, since a glass repaint
// repaints what lies beneath it:
//  - the window resizing or its palette or theme changing (the theme scope above a
//    glass surface, or notifyThemeChange());
//  - notifyRouteChange() from the route stack (push, pop, transition end);
//  - valueChanged of every scroll area rendered into a capture;
//  - a provider's generation moving on (BackdropProvider::notifyChanged);
//  - SeriesBackdrop::invalidate() from screens whose content changes in place;
//  - a glass surface shown, reparented, or moved out of its in-page capture;
//  - an idle check twice a second while glass is visible.
// Requests are coalesced to at most one pass per window per 16 ms. Before blurring, a
// 64-bit hash of the small capture is compared with the last one: when nothing changed,
// nothing is blurred or repainted. While paused (writing with the pen) requests only
// accumulate; they run once when the last pause ends.
class BackdropScheduler : public QObject {
    Q_OBJECT
public:
    struct Counters {
        quint64 passes = 0;            // window passes run
        quint64 captures = 0;          // stratum captures
        quint64 blurs = 0;             // blurred images computed
        quint64 consumerRepaints = 0;  // glass surfaces asked to repaint
    };

    struct Image {
        const QImage* image = nullptr;  // blurred, premultiplied ARGB
        QRect rect;                     // window coordinates it covers
        qreal scale = 1;                // image pixels per logical pixel
    };

    static BackdropScheduler& instance();
    // The instance if one was made (nullptr after the application went).
    static BackdropScheduler* existing();

    void requestRefresh(QWidget* context);
    void notifyRouteChange(QWidget* routeWidget);
    void notifyThemeChange();
    void notifyProviderChanged(QWidget* provider);

    // Reference-counted: every true needs one false.
    void setPaused(bool paused);
    bool paused() const { return pauseCount_ > 0; }

    // Runs the pending passes of every window now (unless paused).
    void flush();
    bool pending(QWidget* context) const;

    // The idle check's period; 0 turns it off (tests that count captures).
    void setIdleInterval(int ms);
    int idleInterval() const { return idleInterval_; }
    void idleCheck();

    Counters counters() const { return counters_; }
    void resetCounters() { counters_ = {}; }

    // Drops every cached capture and blur (the next pass captures and blurs again).
    void dropCaches();

    Image imageFor(const SeriesBackdrop* consumer) const;

    // Called by SeriesBackdrop.
    void addConsumer(SeriesBackdrop* consumer);
    void removeConsumer(SeriesBackdrop* consumer);
    void consumerSigmaChanged(SeriesBackdrop* consumer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stratum {
        QImage capture;                 // the last small capture
        QRect rect;
        qreal scale = 1;
        quint64 hash = 0;
        QHash<qint64, QImage> blurred;  // by sigma in 1/1000 px
    };
    struct Window {
        bool pending = false;
        QTimer* timer = nullptr;
        QElapsedTimer lastPass;
        QHash<QWidget*, quint64> providerGenerations;
    };

    BackdropScheduler();
    static qint64 sigmaKey(qreal sigma);
    Window& windowState(QWidget* window);
    void arm(QWidget* window);
    void runPass(QWidget* window);
    void refreshStratum(QWidget* window, QWidget* stratum, const QList<SeriesBackdrop*>& consumers);
    void blurInto(Stratum& stratum, qreal sigma);
    void hookScrollArea(QAbstractScrollArea* area);
    void hookTheme(QWidget* widget);
    void updateIdleTimer();

    QList<SeriesBackdrop*> consumers_;
    QHash<QWidget*, Stratum> strata_;
    QHash<QWidget*, Window> windows_;
    QSet<QAbstractScrollArea*> hookedAreas_;
    QSet<QObject*> hookedThemes_;
    int pauseCount_ = 0;
    int idleInterval_ = 500;
    QTimer* idleTimer_ = nullptr;
    Counters counters_;
};

}  // namespace series
