#include "aids/WritingHandSetup.h"

#include "shell/NotesAppearance.h"

#include <QPromise>

namespace notes {

QPainterPath HandArtworkClipper::clip(QSizeF box) {
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), box));
    return path;
}

WritingHandIllustration::WritingHandIllustration(bool left, QWidget* parent) : QWidget(parent), left_(left) {}

QImage WritingHandIllustration::artwork() { return {}; }

void WritingHandIllustration::paintEvent(QPaintEvent* event) { (void)event; }

WritingHandSetup::WritingHandSetup(WritingHandSetupOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)),
      store_(options_.appearance ? options_.appearance : &NotesAppearance::instance()) {}

WritingHandSetup::~WritingHandSetup() = default;

void WritingHandSetup::install() {
    setWritingHandSetupFactory([](const WritingHandSetupOptions& options) { return new WritingHandSetup(options); });
}

void WritingHandSetup::select(const QString& hand) { selected_ = hand; }

void WritingHandSetup::confirm() {}

double WritingHandSetup::contentShift(bool firstLaunch, double extraOffset, bool largeText, double safeTop,
                                      double safeBottom) {
    (void)firstLaunch, (void)extraOffset, (void)largeText, (void)safeTop, (void)safeBottom;
    return 0;
}

void WritingHandSetup::mirrorPenDock(NotesAppearance& store, const std::optional<QString>& previousHand,
                                     const QString& newHand) {
    (void)store, (void)previousHand, (void)newHand;
}

WritingHandCard* WritingHandSetup::card(const QString& hand) const {
    (void)hand;
    return nullptr;
}

double WritingHandSetup::cardScale(const QString& hand) const {
    (void)hand;
    return 1;
}

void WritingHandSetup::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void WritingHandSetup::refresh() {}

void WritingHandSetup::place() {}

QFuture<void> chooseWritingHand(QWidget* context, bool firstLaunch) {
    (void)context, (void)firstLaunch;
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace notes
