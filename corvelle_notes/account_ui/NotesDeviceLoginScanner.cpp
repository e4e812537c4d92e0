/*
 * Finds a login code among scanned texts and lets the user approve that login on a panel laid over
 * the camera area. A code source sends batches to detect(), which parses them and passes the first
 * ticket to accept(); that builds the approval panel and fades it in. ticket_ tells which of the
 * two states the page is in, and fade_ carries the look from one to the other. back() returns from
 * the panel to scanning, or closes the page when no ticket is open. In preview a fixed ticket and
 * reply replace the real ones.
 */
#include "account_ui/NotesDeviceLoginScanner.h"

#include "account_ui/AccountKit.h"
#include "account_ui/SeriesDeviceLoginApproval.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "engine/Futures.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Empty until setCodeSourceFactory() is called. As a static inside the function it is made on
// first use, so it does not depend on the order in which other statics are set up.
NotesDeviceLoginScanner::CodeSourceFactory& codeSourceFactory() {
    static NotesDeviceLoginScanner::CodeSourceFactory factory;
    return factory;
}

// The white text button of the header.
class HeaderTextButton : public QPushButton {
public:
    HeaderTextButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 40));
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        painter.setPen(Qt::white);
        painter.setFont(accountFont(this, 16, 600));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
    // Measured with the font that paintEvent() uses, so the label fits. A text 100 wide gives a
    // button of 128 by 44.
    QSize sizeHint() const override {
        return {QFontMetrics(accountFont(this, 16, 600)).horizontalAdvance(text()) + 28, 44};
    }
};

}  // namespace

// Has to be called before a scanner is constructed, as the factory is looked up only in the
// constructor.
void NotesDeviceLoginScanner::setCodeSourceFactory(CodeSourceFactory factory) {
    codeSourceFactory() = std::move(factory);
}

SeriesDeviceLoginTicket NotesDeviceLoginScanner::demoTicket() {
    return {QString(43, QLatin1Char('A')), QString(43, QLatin1Char('B'))};
}

boost::json::object NotesDeviceLoginScanner::demoReply() {
    return {{"client", "notes"}, {"device_name", "iPhone 17"}, {"display_code", "123456"}};
}

NotesDeviceLoginScanner::NotesDeviceLoginScanner(NotesDeviceLoginScannerOptions options, QWidget* parent)
    : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("device-login-scanner"));
    // Makes demo imply preview, so a demo page cannot send real requests.
    if (!options_.preview)
        options_.demo = false;

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("device-login-scanner-message"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette white = messageLabel_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    messageLabel_->setPalette(white);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("device-login-scanner-header"));
    series::SeriesGlassIconButton::Options backOptions;
    backOptions.onPressed = [this] { back(); };
    backOptions.tooltip = QStringLiteral("戻る");
    auto* backButton = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                         backOptions, header_);
    backButton->setObjectName(QStringLiteral("device-login-scanner-back"));
    back_ = backButton;
    title_ = new QLabel(QStringLiteral("ログインを確認"), header_);
    title_->setObjectName(QStringLiteral("device-login-scanner-title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (options_.preview) {
        auto* demo = new HeaderTextButton(QStringLiteral("実験で読み込む"), header_);
        demo->setObjectName(QStringLiteral("device-login-scanner-demo"));
        connect(demo, &QPushButton::clicked, this, [this] {
            if (!ticket_)
                accept(demoTicket());
        });
        demoButton_ = demo;
    }

    fader_ = new QVariantAnimation(this);
    fader_->setEasingCurve(QEasingCurve::InOutCubic);
    // One value drives both sides of the change: the panel's opacity here, and the frame and
    // header band in paintEvent().
    connect(fader_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fade_ = value.toDouble();
        if (approval_)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(approval_->graphicsEffect()))
                effect->setOpacity(fade_);
        update();
    });
    connect(fader_, &QVariantAnimation::finished, this, [this] {
        // Deletes the panel only after a fade to zero with no ticket open, so a panel that belongs
        // to a current ticket is kept.
        if (fade_ <= 0 && !ticket_)
            dropApproval();
    });

    // The camera (a code source); none is registered on this desktop.
    if (!options_.demo && codeSourceFactory()) {
        // The factory may return null; the page then works without scanning.
        source_ = codeSourceFactory()(this);
        if (source_) {
            connect(source_, &DeviceLoginCodeSource::batch, this, &NotesDeviceLoginScanner::detect);
            source_->start();
            sourceRunning_ = true;
        }
    }
    if (options_.demo)
        accept(demoTicket());
    refresh();
}

NotesDeviceLoginScanner::~NotesDeviceLoginScanner() { stopSource(); }

// Clearing sourceRunning_ first makes a second call do nothing, even when stop() throws. The
// destructor relies on this after detect() has already stopped the source.
void NotesDeviceLoginScanner::stopSource() {
    if (!source_ || !sourceRunning_)
        return;
    sourceRunning_ = false;
    try {
        source_->stop();
    } catch (...) {
        // A scanner that fails to stop changes nothing here.
    }
}

// The first text in the batch that parses wins and the rest are skipped. Batches that arrive while
// a ticket is open are ignored.
void NotesDeviceLoginScanner::detect(const QStringList& codes) {
    if (handled_ || ticket_)
        return;
    for (const QString& raw : codes) {
        if (raw.isEmpty())
            continue;
        // Every form of link is accepted here, the kit's "corvelle" scheme included.
        if (const std::optional<SeriesDeviceLoginTicket> ticket = SeriesDeviceLoginTicket::parse(raw)) {
            // Set before the source is stopped, so a batch delivered during the stop is ignored.
            // accept() clears it again once ticket_ has taken over that role.
            handled_ = true;
            if (!options_.preview)
                stopSource();
            accept(options_.preview ? demoTicket() : *ticket);
            return;
        }
        // A source may report the same wrong code over and over. Only a change redraws: the texts
        // x, x, y refresh the page twice, not three times.
        if (isVisible() && raw != lastRejected_) {
            lastRejected_ = raw;
            message_ = kNotALoginCode;
            refresh();
        }
    }
}

// Opens the panel for a ticket, replacing a previous one that may still be fading out. Clearing
// lastRejected_ lets the same wrong code raise its message again on a later scan.
void NotesDeviceLoginScanner::accept(const SeriesDeviceLoginTicket& ticket) {
    ticket_ = ticket;
    message_.reset();
    handled_ = false;
    lastRejected_.reset();
    dropApproval();
    SeriesDeviceLoginApprovalOptions options;
    options.ticket = ticket;
    if (options_.preview) {
        // Preview answers every request locally with demoReply(), whatever the body holds.
        options.request = [](const boost::json::object&) { return engine::readyFuture(demoReply()); };
    } else {
        // The lambda holds its own copy of the client, so a request does not reach back into this
        // widget.
        const NotesProfileApi api = api_;
        options.request = [api](const boost::json::object& body) {
            return api.request(QStringLiteral("device-login.php"), body);
        };
    }
    options.background = notesFormSheetColor(this);
    options.showHeader = false;
    const QPointer<NotesDeviceLoginScanner> self(this);
    // In preview the page goes back to scanning, or closes in demo mode; otherwise it closes with
    // the user's answer as its result.
    options.onDone = [self](bool approved) {
        if (!self)
            return;
        if (self->options_.preview)
            self->back();
        else
            notesPopSheet(self, approved);
    };
    approval_ = new SeriesDeviceLoginApproval(std::move(options), this);
    auto* effect = new QGraphicsOpacityEffect(approval_);
    approval_->setGraphicsEffect(effect);
    showApproval(true);
    place();
    approval_->show();
    header_->raise();
    refresh();
}

// Fades from the present fade_, so a change of direction halfway does not jump: at 0.4 a hide runs
// from 0.4 to 0. When motion is off or the page is hidden, as in the constructor, the end state is
// set at once, and the panel is dropped here because no animation will finish.
void NotesDeviceLoginScanner::showApproval(bool shown) {
    const double target = shown ? 1 : 0;
    fader_->stop();
    const int ms = series::SeriesMotion::animates() ? kFadeMs : 0;
    if (ms == 0 || !isVisible()) {
        fade_ = target;
        if (approval_)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(approval_->graphicsEffect()))
                effect->setOpacity(fade_);
        if (!shown)
            dropApproval();
        update();
        return;
    }
    fader_->setDuration(ms);
    fader_->setStartValue(fade_);
    fader_->setEndValue(target);
    fader_->start();
}

void NotesDeviceLoginScanner::dropApproval() {
    if (!approval_)
        return;
    // Out of the page at once; deleted once its own steps let it go.
    QWidget* old = approval_;
    approval_.clear();
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void NotesDeviceLoginScanner::back() {
    if (ticket_ && !options_.demo) {
        // Back to the camera: scan again.
        ticket_.reset();
        handled_ = false;
        message_.reset();
        // The panel stays visible while it fades, so it is disabled to keep it from taking further
        // input.
        if (approval_)
            approval_->setEnabled(false);
        showApproval(false);
        // The source is restarted only if it was stopped; in preview detect() leaves it running.
        if (source_ && !sourceRunning_) {
            source_->start();
            sourceRunning_ = true;
        }
        refresh();
        return;
    }
    notesPopSheet(this);
}

// A centred square with nine tenths of the shorter edge, which counts as 300 at most. A page of
// 390 by 700 gives a side of 270 at (60, 215); one 200 wide gives 180.
QRectF NotesDeviceLoginScanner::scanWindow() const {
    const double shortest = std::min(width(), height());
    const double side = 0.9 * std::min(300.0, shortest);
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

// Matches the texts to the state: the title belongs to the approval, the message and the demo
// button to scanning. place() follows because the height of the message depends on its text.
void NotesDeviceLoginScanner::refresh() {
    title_->setFont(accountFont(this, 18, 600));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, ticket_ ? QColor::fromRgba(AppPalette::of(this).dark ? 0xFFE7F0F1 : 0xFF14212C)
                                                   : QColor(Qt::white));
    title_->setPalette(palette);
    title_->setVisible(ticket_.has_value());
    if (demoButton_)
        demoButton_->setVisible(!ticket_);
    messageLabel_->setFont(accountFont(this, 15, 600));
    messageLabel_->setText(message_.value_or(QString()));
    messageLabel_->setVisible(message_.has_value() && !ticket_);
    place();
    update();
}

void NotesDeviceLoginScanner::place() {
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    const QSize backSize = back_->sizeHint();
    back_->setGeometry(12, (kHeaderHeight - backSize.height()) / 2, backSize.width(), backSize.height());
    // Leaves 72 on both sides, which keeps the title centred on the page: at a width of 390 it
    // gets 246.
    title_->setGeometry(72, 0, std::max(0, width() - 144), kHeaderHeight);
    if (demoButton_) {
        const QSize hint = demoButton_->sizeHint();
        demoButton_->setGeometry(width() - hint.width() - 12, (kHeaderHeight - hint.height()) / 2, hint.width(),
                                 hint.height());
    }
    if (approval_)
        approval_->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
    const double bottomInset = series::SeriesMedia::of(this).padding.bottom();
    const int textWidth = std::max(0, width() - 48);
    const int textHeight = messageLabel_->heightForWidth(textWidth);
    // Anchored at the bottom, so longer texts grow upwards. With a height of 700, an inset of 34
    // and a text 40 high, the top is 700 - 24 - 34 - 40 = 602.
    messageLabel_->setGeometry(24, int(height() - 24 - bottomInset - textHeight), textWidth, textHeight);
    header_->raise();
}

void NotesDeviceLoginScanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The camera area: black, with the scan window's frame. No camera picture here.
    painter.fillRect(rect(), Qt::black);
    // Frame and header band cross over: at a fade_ of 0.25 the frame is painted at 0.75 of its
    // strength and the band at 0.25.
    if (fade_ < 1) {
        painter.setOpacity(1 - fade_);
        QPen pen(QColor(255, 255, 255, int(std::round(0.45 * 255))), 1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(scanWindow(), 24, 24);
        painter.setOpacity(1);
    }
    if (fade_ > 0) {
        // The header band over the approval takes the sheet colour too.
        QColor sheet = notesFormSheetColor(this);
        sheet.setAlphaF(fade_);
        painter.fillRect(QRect(0, 0, width(), kHeaderHeight), sheet);
    }
}

void NotesDeviceLoginScanner::resizeEvent(QResizeEvent*) { place(); }

}  // namespace notes
