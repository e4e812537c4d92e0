/*
 * Shows the state of a DeviceLoginRequest, which the page owns as a child and starts from its
 * constructor. Each changed signal runs refresh(), which picks one view from the request:
 * progress, a message with a button that calls create() again, or the QR code with its number.
 * Separately, followWindow() and eventFilter() tell the request whether the top-level window is
 * shown. Sizes come from setCodeOffset() for the blocks above and below the code, and from place()
 * for the column width and the scrolled height.
 */
#include "account_ui/SeriesDeviceLoginPage.h"

#include "account_ui/AccountKit.h"
#include "account_ui/DeviceLoginKit.h"
#include "design/NotesFormSheetScope.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace notes {

SeriesDeviceLoginPage::SeriesDeviceLoginPage(SeriesDeviceLoginPageOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("device-login-page"));
    // The approval callback goes through a QPointer, so it does nothing once the page is gone.
    const QPointer<SeriesDeviceLoginPage> self(this);
    request_ = new DeviceLoginRequest(options_.request, options_.deviceName,
                                      [self](const boost::json::object& approval) {
                                          if (self && self->options_.onApproved)
                                              self->options_.onApproved(approval);
                                      },
                                      this);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(holder);
    // A starting width; place() narrows it when the page is smaller than the column.
    column_->setFixedWidth(kColumnWidth);
    column_->setAutoFillBackground(false);
    outer->addStretch(1);
    outer->addWidget(column_);
    outer->addStretch(1);
    scroll_->setWidget(holder);

    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    layout->setSpacing(0);

    top_ = new QWidget(column_);
    auto* topLayout = new QVBoxLayout(top_);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(6);
    topLayout->addStretch(1);
    title_ = deviceLoginText(QStringLiteral("別の端末で読み取る"), top_);
    title_->setObjectName(QStringLiteral("device-login-title"));
    hint_ = deviceLoginText(QStringLiteral("ログイン済みのCorvelle・Quillvaneで読み取り、両方の番号を確認して許可してください。"), top_);
    hint_->setObjectName(QStringLiteral("device-login-hint"));
    topLayout->addWidget(title_);
    topLayout->addWidget(hint_);

    codeArea_ = new QWidget(column_);
    codeArea_->setObjectName(QStringLiteral("device-login-code-area"));
    auto* codeLayout = new QVBoxLayout(codeArea_);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(14);
    // This stretch and the one at the end centre whatever is visible in the code area; hidden
    // widgets take up no room in the layout.
    codeLayout->addStretch(1);
    spinner_ = new DeviceLoginSpinner(codeArea_);
    codeLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
    message_ = deviceLoginText(QString(), codeArea_);
    message_->setObjectName(QStringLiteral("device-login-message"));
    codeLayout->addWidget(message_);
    refresh_ = new DeviceLoginButton(kRefresh, DeviceLoginButton::Style::Text, codeArea_);
    refresh_->setObjectName(QStringLiteral("device-login-refresh"));
    connect(refresh_, &QAbstractButton::clicked, this, [this] { request_->create(); });
    codeLayout->addWidget(refresh_, 0, Qt::AlignHCenter);
    qr_ = new DeviceLoginQrCard(codeArea_);
    qr_->setFixedSize(kCodeHeight - 24, kCodeHeight - 24);
    codeLayout->addWidget(qr_, 0, Qt::AlignHCenter);
    codeLayout->addStretch(1);

    bottom_ = new QWidget(column_);
    auto* bottomLayout = new QVBoxLayout(bottom_);
    bottomLayout->setContentsMargins(0, 14, 0, 0);
    bottomLayout->setSpacing(6);
    code_ = deviceLoginText(QString(), bottom_);
    code_->setObjectName(QStringLiteral("device-login-display-code"));
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    expiry_ = deviceLoginText(QStringLiteral("有効期限は3分です"), bottom_);
    expiry_->setObjectName(QStringLiteral("device-login-expiry"));
    bottomLayout->addWidget(code_);
    bottomLayout->addWidget(expiry_);
    bottomLayout->addStretch(1);

    layout->addWidget(top_);
    layout->addWidget(codeArea_);
    layout->addWidget(bottom_);
    layout->addStretch(1);

    // Connected before create() so that its changes reach the page. The refresh() after it brings
    // the widgets in line with the request even if no signal came.
    connect(request_, &DeviceLoginRequest::changed, this, &SeriesDeviceLoginPage::refresh);
    setCodeOffset(options_.codeOffset);
    request_->create();
    refresh();
}

// close() is called while the request still exists: as a child it is deleted later, by the base
// class destructor.
SeriesDeviceLoginPage::~SeriesDeviceLoginPage() {
    // Leaving before the approval cancels the request at the service.
    request_->close();
}

// Moves the code down by `offset` without changing the height of the whole: an offset of 20 gives
// 168 above and 128 below, still 296 together. Past 148 in either direction one block is held at 0
// and the sum grows. The lower block gets a minimum, not a fixed height, so its text can still
// enlarge it.
void SeriesDeviceLoginPage::setCodeOffset(double offset) {
    options_.codeOffset = offset;
    top_->setFixedHeight(std::max(0, int(std::round(kSlot + offset))));
    bottom_->setMinimumHeight(std::max(0, int(std::round(kSlot - offset))));
}

// Derives visibility afresh from the request on each call. The code area is fixed at 256 except
// when a message shows; then both the minimum and the maximum are replaced, because a fixed height
// sets both and a long message could not grow past it.
void SeriesDeviceLoginPage::refresh() {
    title_->setFont(accountFont(this, 20, 600));
    hint_->setFont(accountFont(this, 14, 400));
    message_->setFont(accountFont(this, 15, 600));
    code_->setFont(accountFont(this, 28, 600, 5));
    expiry_->setFont(accountFont(this, 13, 400));
    const QRgb ink = deviceLoginInkColor(this);
    for (QLabel* label : {title_, hint_, message_, code_})
        setDeviceLoginTextColor(label, ink);
    setDeviceLoginTextColor(expiry_, deviceLoginSecondaryColor(this));

    const bool creating = request_->isCreating();
    const std::optional<QString>& message = request_->message();
    // Creating hides an older message, and a message hides the code, so a code shows just when a
    // flow exists and neither of the others applies. With no flow, no message and nothing being
    // created, all three views are hidden.
    const bool code = !creating && !message && request_->flow().has_value();
    spinner_->setVisible(creating);
    message_->setVisible(!creating && message.has_value());
    refresh_->setVisible(!creating && message.has_value());
    if (message)
        message_->setText(*message);
    qr_->setVisible(code);
    if (code)
        qr_->setText(request_->verificationUri());
    // The code area keeps its height while a code or the progress shows.
    if (!creating && message)
        codeArea_->setMinimumHeight(140), codeArea_->setMaximumHeight(QWIDGETSIZE_MAX);
    else
        codeArea_->setFixedHeight(kCodeHeight);
    code_->setVisible(code);
    expiry_->setVisible(code);
    // The number is emptied along with the code, so no old one remains in the label or in its
    // accessible name.
    code_->setText(code ? request_->displayCode() : QString());
    code_->setAccessibleName(code_->text());
    update();
}

void SeriesDeviceLoginPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = options_.background.value_or(notesFormSheetColor(this));
    painter.fillRect(rect(), background);
}

void SeriesDeviceLoginPage::resizeEvent(QResizeEvent*) { place(); }

void SeriesDeviceLoginPage::place() {
    scroll_->setGeometry(rect());
    // Filling at least the page height keeps the column's trailing stretch at work. At offset 0
    // the blocks need 148 + 256 + 148 = 552 while a code shows, so a lower page scrolls.
    scroll_->widget()->setMinimumHeight(height());
    // 440 wide, or the whole width where the page is narrower.
    column_->setFixedWidth(std::min(kColumnWidth, width()));
}

// The page may have been put into another window since it was last shown, so the window to watch
// is looked up again here.
void SeriesDeviceLoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    followWindow();
}

void SeriesDeviceLoginPage::followWindow() {
    QWidget* top = window();
    // The filter moves to the new window, and the old one, if it still exists, stops reporting;
    // watchedWindow_ turns null by itself when that window is destroyed.
    if (watchedWindow_ != top) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    // A shown window counts as in front, focused or not; minimised or hidden, it does not.
    request_->setWindowShown(top->isVisible() && !top->isMinimized());
}

// Reports the window's state again whenever it is shown, hidden or changes state. The event is
// passed on to the base class, so the window still handles it.
bool SeriesDeviceLoginPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            request_->setWindowShown(watchedWindow_->isVisible() && !watchedWindow_->isMinimized());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace notes
