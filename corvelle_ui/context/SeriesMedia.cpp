/*
 * Works out the size and pixel ratio a widget should lay out for, and keeps a carried value
 * current while its host changes. A lookup takes the nearest scope value and falls back to the
 * widget's window. Tracking provides the scope first and then adds an event filter as its child,
 * so the filter ends with the scope value it writes to.
 */
#include "corvelle_ui/context/SeriesMedia.h"

#include <QEvent>

#include <cmath>

namespace series {

namespace {

// Keeps a carried media value in step with its host's size and pixel ratio.
class MediaTracker : public QObject {
public:
    MediaTracker(QWidget* host, ScopeValue<SeriesMedia>* scope) : QObject(scope), m_host(host), m_scope(scope) {
        host->installEventFilter(this);
        // Replaces the size and ratio given in `initial` before any event arrives.
        refresh();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_host) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::ScreenChangeInternal:
                refresh();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void refresh() {
        // Starts from the carried value, so padding, insets and text scale set meanwhile survive.
        SeriesMedia media = m_scope->value();
        media.size = QSizeF(m_host->size());
        media.devicePixelRatio = m_host->devicePixelRatioF();
        m_scope->setValue(media);
    }

    QWidget* m_host;
    ScopeValue<SeriesMedia>* m_scope;
};

}  // namespace

SeriesMedia SeriesMedia::of(const QWidget* widget) {
    if (auto media = SeriesScope<SeriesMedia>::of(widget))
        return *media;
    SeriesMedia media;
    if (widget) {
        media.size = QSizeF(widget->window()->size());
        media.devicePixelRatio = widget->devicePixelRatioF();
    } else {
        media.size = QSizeF(qQNaN(), qQNaN());
    }
    return media;
}

ScopeValue<SeriesMedia>* SeriesMedia::track(QWidget* host) { return track(host, SeriesMedia{}); }

ScopeValue<SeriesMedia>* SeriesMedia::track(QWidget* host, const SeriesMedia& initial) {
    ScopeValue<SeriesMedia>* scope = SeriesScope<SeriesMedia>::provide(host, initial);
    // A scope that already has a tracker gets no second one, which would refresh twice per event.
    for (QObject* child : scope->children()) {
        if (dynamic_cast<MediaTracker*>(child))
            return scope;
    }
    new MediaTracker(host, scope);
    return scope;
}

bool notesPhone(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    // Needed before std::min, which would return 500 for a width of 500 and a NaN height.
    if (std::isnan(w) || std::isnan(h))
        return false;
    // 599 by 900 is a phone, 600 by 900 is not.
    return std::min(w, h) < 600;
}

bool notesPhone(const QWidget* context) { return notesPhone(SeriesMedia::of(context).size); }

}  // namespace series
