/*
 * Covers the start of the application with an icon page, then builds the library beneath it and
 * cross-fades between the two. The constructor waits one frame before becomeReady, which creates
 * the content, starts the fade and hands over to decideWhatFollows. That step reads the stored
 * appearance and leads to the introduction, to showInstalledNotes or to nothing. The introduction,
 * the sheet and the library page come from process-wide hooks read at the moment of use, so a hook
 * set later than that has no effect on this launch.
 */
#include "app/LaunchScreen.h"

#include "account_ui/NotesAccountCompletionGate.h"
#include "account/NotesLoginLinks.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "library/LibraryScreen.h"
#include "shell/NextFrame.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesVersion.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

// A function-local static is built on first use, so the hook can be set even while other globals
// are being initialised. Until then it is an empty std::function, which callers must test before
// calling.
LaunchScreen::Introduction& introduction() {
    static LaunchScreen::Introduction hook;
    return hook;
}

LaunchScreen::WhatsNew& whatsNew() {
    static LaunchScreen::WhatsNew hook;
    return hook;
}

LaunchScreen::LibraryFactory& libraryFactory() {
    static LaunchScreen::LibraryFactory factory;
    return factory;
}

QColor pageBackground(const QWidget* widget) {
    const series::Theme theme = series::SeriesTheme::of(widget);
    return QColor::fromRgba(theme.scaffoldBackground.value_or(theme.colorScheme.surface));
}

}  // namespace

// The icon page: the background with the icon centred, painted at the fade's opacity
// over the library while they cross-fade.
class LaunchScreen::IconPage : public QWidget {
public:
    explicit IconPage(LaunchScreen* screen) : QWidget(screen), screen_(screen) {
        setObjectName(QStringLiteral("launch-icon-page"));
        // The page still lies over the library during the fade; letting mouse events through makes
        // the library usable from the start.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintIconPage(painter, rect(), pageBackground(this), devicePixelRatioF(), screen_->iconOpacity());
    }

private:
    LaunchScreen* screen_;
};

void LaunchScreen::setIntroduction(Introduction hook) { introduction() = std::move(hook); }
void LaunchScreen::setWhatsNew(WhatsNew hook) { whatsNew() = std::move(hook); }
void LaunchScreen::setLibraryFactory(LibraryFactory factory) { libraryFactory() = std::move(factory); }

LaunchScreen::LaunchScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("launch-screen"));
    // Qt does not erase the widget's background under this attribute, so paintEvent has to fill
    // the whole exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    iconPage_ = new IconPage(this);
    fade_ = new series::AnimatedValue<double>(1.0, this);
    connect(fade_, &series::AnimatedValueBase::changed, iconPage_, qOverload<>(&QWidget::update));
    connect(fade_, &series::AnimatedValueBase::finished, this, [this] {
        if (ready_ && fade_->value() <= 0.0)
            iconPage_->hide();
    });
    afterNextFrame(this, [this] { becomeReady(); });
}

LaunchScreen::~LaunchScreen() = default;

qreal LaunchScreen::iconOpacity() const { return fade_->value(); }

void LaunchScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    iconPage_->setGeometry(rect());
    if (content_)
        content_->setGeometry(rect());
}

void LaunchScreen::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), pageBackground(this));
}

QImage LaunchScreen::iconImage(qreal devicePixelRatio) {
    static QHash<int, QImage> cache;
    // Ratios that agree to two decimals share an entry: 1.25 gives key 125, a side of 155 pixels
    // and a radius of 37.5. If the asset cannot be loaded, the transparent image is cached as
    // well.
    const int key = qRound(devicePixelRatio * 100);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int side = qRound(kIconSize * devicePixelRatio);
    QImage rounded(side, side, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    const QImage source(NotesIcon::assetsFolder() + QLatin1Char('/') + QLatin1String(kIconAsset));
    if (!source.isNull()) {
        const QImage scaled = source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Rounded by filling an anti-aliased path with the image, never by clipping.
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal radius = kIconRadius * devicePixelRatio;
        path.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
        painter.fillPath(path, QBrush(scaled));
    }
    // Set after the painting, because a painter opened on an image with a ratio works in logical
    // units, while the path above is measured in device pixels.
    rounded.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, rounded);
    return rounded;
}

void LaunchScreen::paintIconPage(QPainter& painter, const QRect& rect, const QColor& background, qreal devicePixelRatio,
                                 qreal opacity) {
    if (opacity <= 0.0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    painter.fillRect(rect, background);
    const QImage icon = iconImage(devicePixelRatio);
    // In a rect of 800 by 600 at the origin this gives (338, 238); dividing by 2.0 keeps the half
    // pixel of an odd width.
    const QPointF topLeft(rect.x() + (rect.width() - kIconSize) / 2.0, rect.y() + (rect.height() - kIconSize) / 2.0);
    painter.drawImage(QRectF(topLeft, QSizeF(kIconSize, kIconSize)), icon);
    painter.restore();
}

void LaunchScreen::becomeReady() {
    if (ready_ || !isVisible())
        return;
    ready_ = true;
    const LibraryFactory& factory = libraryFactory();
    QWidget* library = factory ? factory() : new LibraryScreen();
    content_ = new NotesAccountCompletionGate(library, this);
    content_->setGeometry(rect());
    content_->show();
    // The gate is a younger child and so stacks above the icon page; without this the library
    // would cover the fade.
    iconPage_->raise();
    fade_->animateTo(0.0, kCrossFadeMs, series::SeriesCurves::linear());
    Q_EMIT becameReady();
    decideWhatFollows();
}

// Runs once per screen. A received login link ends it without followUpFinished, and so does an
// appearance that is neither loaded nor marked as onboarded, since no branch then applies. The
// other cases wait for another frame before anything opens over the library.
void LaunchScreen::decideWhatFollows() {
    if (decided_)
        return;
    decided_ = true;
    const NotesAppearance& appearance = NotesAppearance::instance();
    if (NotesLoginLinks::instance()->received())
        return;  // the link gate takes over
    const QPointer<LaunchScreen> self(this);
    if (appearance.loaded() && !appearance.onboardingComplete) {
        afterNextFrame(this, [self] {
            const Introduction& open = introduction();
            if (!open) {
                Q_EMIT self->followUpFinished();
                return;
            }
            engine::whenDone(open(self), self, [self](QFuture<void>) {
                // Read again because the introduction can close without being completed. Once it
                // is completed, the current version is acknowledged without its sheet, so a
                // first-time user is not shown news about the version they started with.
                if (!NotesAppearance::instance().onboardingComplete) {
                    Q_EMIT self->followUpFinished();
                    return;
                }
                engine::whenDone(self->showInstalledNotes(true), self,
                                 [self](QFuture<void>) { Q_EMIT self->followUpFinished(); });
            });
        });
    } else if (appearance.onboardingComplete) {
        afterNextFrame(this, [self] {
            engine::whenDone(self->showInstalledNotes(), self, [self](QFuture<void>) { Q_EMIT self->followUpFinished(); });
        });
    }
}

bool LaunchScreen::isOnTop() const {
    if (!isVisible())
        return false;
    // A screen outside any route counts as on top.
    const series::SeriesRoute* route = series::SeriesRoute::of(this);
    return route == nullptr || route->isCurrent();
}

QFuture<void> LaunchScreen::showInstalledNotes(bool acknowledgeOnly) {
    if (!isOnTop())
        return engine::readyFuture();
    if (NotesAppearance::instance().lastAcknowledgedUpdate == kNotesVersion)
        return engine::readyFuture();
    auto promise = engine::startedPromise<void>();
    const QPointer<LaunchScreen> self(this);
    // Ends the procedure: the future never fails.
    auto acknowledge = [promise] {
        NotesAppearance& appearance = NotesAppearance::instance();
        appearance.lastAcknowledgedUpdate = kNotesVersion;
        engine::whenDone(appearance.update(false), QPointer<QObject>(qApp), [promise](QFuture<bool>) { promise->finish(); });
    };
    const engine::MethodChannel channel{QString::fromLatin1(kAppVersionChannel)};
    engine::whenDone(channel.invoke(QStringLiteral("version")), QPointer<QObject>(qApp),
                     [self, promise, acknowledgeOnly, acknowledge](QFuture<engine::MethodResult> done) {
                         // The order matters: result() is reached only after the future is known
                         // to be finished, not cancelled and holding a value.
                         const bool answered = done.isFinished() && !done.isCanceled() && done.resultCount() > 0 &&
                                               done.result().isSuccess() && done.result().value().isString();
                         // The screen may have been destroyed or covered while the platform was
                         // answering, so both are tested here. This exit leaves
                         // lastAcknowledgedUpdate as it was, and a later call repeats the check.
                         if (!answered || !self || done.result().value().toString() != kNotesVersion || !self->isOnTop()) {
                             promise->finish();
                             return;
                         }
                         const WhatsNew& sheet = whatsNew();
                         if (acknowledgeOnly || !sheet) {
                             acknowledge();
                             return;
                         }
                         // The context is qApp, so the acknowledgement is not tied to the life of
                         // the screen that opened the sheet.
                         engine::whenDone(sheet(self), QPointer<QObject>(qApp), [acknowledge](QFuture<void>) { acknowledge(); });
                     });
    return promise->future();
}

}  // namespace notes
