#pragma once

// Pieces the gallery's scenes share: the chrome layer their glass lives in, the settle
// step that captures the backdrops, a written page for the glass to frost, a widget that
// lays its children one over another, the theme's colour roles and painted text.

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"

#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QThread>
#include <QColor>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <memory>

namespace gallery {

// Delivers the pending paints, captures every waiting backdrop, then paints the glass
// over its capture.
inline void settleGlass() {
    QApplication::processEvents();
    series::BackdropScheduler::instance().flush();
    QApplication::processEvents();
}

// A chrome layer over `root`: a stratum whose glass shares one capture, and the host
// that paints its shadows.
inline QWidget* chromeOver(QWidget* root) {
    auto* chrome = new QWidget(root);
    chrome->setAttribute(Qt::WA_TranslucentBackground);
    series::SeriesBackdrop::markStratum(chrome);
    series::ShadowRegistration::markHost(chrome);
    return chrome;
}

// A written page centred at fit-width scale, `top` below the widget's top, on a desk of
// the theme's brightness.
class PageView : public QWidget {
public:
    PageView(std::shared_ptr<const notes::NotePage> page, bool dark, QWidget* parent = nullptr, int top = 24)
        : QWidget(parent), size_(page->width, page->height), dark_(dark), top_(top), ink_(std::move(page)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), dark_ ? QColor(0x1E, 0x23, 0x2A) : QColor(0xE9, 0xEC, 0xEF));
        const double scale = (width() - 120) / size_.width();
        const QRectF page((width() - size_.width() * scale) / 2, top_, size_.width() * scale, size_.height() * scale);
        series::SeriesShadow::paint(painter, series::ShadowStyle::elevation(page, 0, 6, QColor(0, 0, 0, 60)));
        painter.fillRect(page, dark_ ? QColor(0x2B, 0x30, 0x36) : QColor(Qt::white));
        painter.save();
        painter.translate(page.topLeft());
        painter.setClipRect(QRectF(QPointF(), page.size()));
        ink_.paint(painter, page.size());
        painter.restore();
    }

private:
    QSizeF size_;
    bool dark_;
    int top_;
    notes::InkPainter ink_;
};

// Lays every child over the whole widget.
class Stack : public QWidget {
protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setGeometry(rect());
        }
    }
};

// A colour role of the theme installed over `w`.
inline QColor role(const QWidget* w, QRgb series::ColorScheme::*member) {
    return QColor::fromRgba(series::SeriesTheme::of(w).colorScheme.*member);
}

// `s` painted in `r` with the flags of QPainter::drawText, at this pixel size, weight and
// colour.
inline void paintText(QPainter& p, const QRectF& r, const QString& s, int px, int weight, const QColor& c, int flags) {
    QFont f = p.font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

// Turns the event loop until `done` holds or `ms` have passed (a scene's asynchronous
// set-up: loads, saves, renders).
inline void waitFor(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

template <typename T>
void settleFuture(QFuture<T> future) {
    waitFor([&] { return future.isFinished(); });
}

// Owns a scene's folder and preferences for as long as the scene lives.
struct SceneData : QObject {
    QTemporaryDir dir;
    notes::NotesAppearance appearance;
};

}  // namespace gallery
