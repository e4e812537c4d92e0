/*
 * Builds the widgets once and then keeps them as a view of DeviceLoginApproval, which holds the
 * state. Its changed signal runs refresh(), which copies error, info, code and busy state into the
 * widgets, while the tick box and the two buttons pass input back through setConfirmed() and
 * decide(). The futures of load() and decide() go through track(), because the approval has no
 * parent and the destructor must know which steps are still running before it can be deleted.
 */
#include "account_ui/SeriesDeviceLoginApproval.h"

#include "account_ui/AccountKit.h"
#include "account_ui/DeviceLoginKit.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "engine/Async.h"
#include "engine/AsyncTask.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

namespace {

QLabel* centredText(QWidget* parent, const QString& name) {
    QLabel* label = deviceLoginText(QString(), parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

SeriesDeviceLoginApproval::SeriesDeviceLoginApproval(SeriesDeviceLoginApprovalOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("device-login-approval"));
    // The approval holds this callback and can outlive the page, so it captures a QPointer and
    // drops a decision that arrives once the page is gone.
    const QPointer<SeriesDeviceLoginApproval> self(this);
    std::function<void(bool)> done = [self](bool approved) {
        if (!self)
            return;
        if (self->options_.onDone)
            self->options_.onDone(approved);
        else
            notesPopSheet(self, approved);
    };
    // Not a child: its steps may still be under way when the page goes; it is deleted once
    // they have ended (see the destructor).
    approval_ = new DeviceLoginApproval(options_.ticket, options_.request, done);

    if (options_.showHeader) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("device-login-approval-header"));
        header_->setFixedHeight(kHeaderHeight);
        series::SeriesGlassIconButton::Options backOptions;
        backOptions.onPressed = [this] { leave(); };
        backOptions.tooltip = QStringLiteral("戻る");
        auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                       backOptions, header_);
        back->setObjectName(QStringLiteral("device-login-approval-back"));
        back_ = back;
        headerTitle_ = centredText(header_, QStringLiteral("device-login-approval-title"));
        headerTitle_->setText(QStringLiteral("ログインを確認"));
        headerTitle_->setWordWrap(false);
        headerTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The scroll area, its viewport and the holder stay transparent so that the colour filled in
    // by paintEvent() shows through.
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(holder);
    body->setMaximumWidth(kMaxWidth);
    row->addStretch(1);
    // The stretch of 100 against 1 on either side gives the body nearly the whole width until its
    // cap applies. In a holder 1020 wide its share would be 1000; it is cut to 440 and the sides
    // take 290 each.
    row->addWidget(body, 100);
    row->addStretch(1);
    scroll_->setWidget(holder);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24 + 32, 24, 24 + 8);
    column->setSpacing(0);
    error_ = centredText(body, QStringLiteral("device-login-approval-error"));
    column->addWidget(error_);
    spinner_ = new DeviceLoginSpinner(body);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);

    details_ = new QWidget(body);
    auto* detail = new QVBoxLayout(details_);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    title_ = centredText(details_, QStringLiteral("device-login-approval-heading"));
    device_ = centredText(details_, QStringLiteral("device-login-approval-device"));
    code_ = centredText(details_, QStringLiteral("device-login-approval-code"));
    confirm_ = new QCheckBox(kConfirmLabel, details_);
    confirm_->setObjectName(QStringLiteral("device-login-approval-confirm"));
    connect(confirm_, &QCheckBox::toggled, this, [this](bool on) { approval_->setConfirmed(on); });
    approve_ = new DeviceLoginButton(QStringLiteral("ログインを許可"), DeviceLoginButton::Style::Filled, details_);
    approve_->setObjectName(QStringLiteral("device-login-approve"));
    connect(approve_, &QAbstractButton::clicked, this, [this] { track(approval_->decide(true)); });
    cancel_ = new DeviceLoginButton(QStringLiteral("キャンセル"), DeviceLoginButton::Style::Text, details_);
    cancel_->setObjectName(QStringLiteral("device-login-deny"));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { track(approval_->decide(false)); });
    detail->addWidget(title_);
    detail->addSpacing(10);
    detail->addWidget(device_);
    detail->addSpacing(18);
    detail->addWidget(code_);
    detail->addSpacing(24);
    detail->addWidget(confirm_, 0, Qt::AlignHCenter);
    detail->addSpacing(20);
    detail->addWidget(approve_);
    detail->addSpacing(8);
    detail->addWidget(cancel_, 0, Qt::AlignHCenter);
    column->addWidget(details_);
    column->addStretch(1);

    // Connected before load() so that an early change is not missed. The first refresh() settles
    // which of the error, the spinner and the details shows; without it all three would start out
    // visible.
    connect(approval_, &DeviceLoginApproval::changed, this, &SeriesDeviceLoginApproval::refresh);
    refresh();
    track(approval_->load());
}

// A finished step needs no waiting for. Entries stay in the list when their step ends later, so
// the destructor tests them again.
void SeriesDeviceLoginApproval::track(QFuture<void> step) {
    if (!step.isFinished())
        steps_.append(step);
}

// Hands the deletion of the approval to the last step still running. With two steps open the count
// is 2; the first to end makes it 1, the second 0, which calls deleteLater(). The continuations
// capture the pointer and the shared counter, not the page, whose members are gone by then.
SeriesDeviceLoginApproval::~SeriesDeviceLoginApproval() {
    // A reply still on its way finds the approval alive and no page to hand it to.
    approval_->close();
    approval_->disconnect(this);
    DeviceLoginApproval* approval = approval_;
    auto left = std::make_shared<int>(0);
    for (const QFuture<void>& step : std::as_const(steps_)) {
        if (step.isFinished())
            continue;
        ++*left;
        engine::whenDone(step, [approval, left](QFuture<void>) {
            if (--*left == 0)
                approval->deleteLater();
        });
    }
    // With no step open no continuation would delete the approval, so it is done here.
    if (*left == 0)
        approval->deleteLater();
}

// Closes the sheet without passing a decision; while the approval is busy the press is ignored.
void SeriesDeviceLoginApproval::leave() {
    if (approval_->busy())
        return;
    notesPopSheet(this);
}

void SeriesDeviceLoginApproval::refresh() {
    const QRgb ink = deviceLoginInkColor(this);
    if (headerTitle_) {
        headerTitle_->setFont(accountFont(this, 18, 600));
        setDeviceLoginTextColor(headerTitle_, ink);
        back_->setEnabled(!approval_->busy());
        // The options are built anew on each refresh, without a handler while the approval is
        // busy. leave() makes the same test itself.
        static_cast<series::SeriesGlassIconButton*>(back_)->setOptions([this] {
            series::SeriesGlassIconButton::Options options;
            if (!approval_->busy())
                options.onPressed = [this] { leave(); };
            options.tooltip = QStringLiteral("戻る");
            return options;
        }());
    }
    error_->setFont(accountFont(this, 15, 500));
    title_->setFont(accountFont(this, 20, 600));
    device_->setFont(accountFont(this, 16, 400));
    code_->setFont(accountFont(this, 28, 600, 4));
    confirm_->setFont(accountFont(this, 15, 500));
    for (QWidget* label : {static_cast<QWidget*>(error_), static_cast<QWidget*>(title_), static_cast<QWidget*>(device_),
                           static_cast<QWidget*>(code_), static_cast<QWidget*>(confirm_)})
        setDeviceLoginTextColor(label, ink);

    const std::optional<QString>& error = approval_->error();
    // An error takes precedence over loaded info, and the spinner stands for having neither, so
    // exactly one of error_, spinner_ and details_ is shown.
    const bool loaded = approval_->info().has_value();
    error_->setVisible(error.has_value());
    if (error)
        error_->setText(*error);
    spinner_->setVisible(!error && !loaded);
    details_->setVisible(!error && loaded);
    title_->setText(approval_->title());
    device_->setText(approval_->deviceName());
    code_->setText(approval_->displayCode());
    code_->setAccessibleName(code_->text());
    // One line, shrunk to fit the column.
    QFont boxFont = confirm_->font();
    // The font was set back to 15 above, so the label can grow again when the page widens. With
    // details_ 392 wide (440 less two margins of 24) room is 384, and the text may take 352 before
    // the font shrinks. The floor of 120 covers a page not yet laid out; shrinking ends at 10
    // pixels even if the text is still too wide.
    const int room = std::max(120, details_->width() - 8);
    while (boxFont.pixelSize() > 10 && QFontMetrics(boxFont).horizontalAdvance(kConfirmLabel) + 32 > room)
        boxFont.setPixelSize(boxFont.pixelSize() - 1);
    confirm_->setFont(boxFont);
    // Without the blocker setChecked() would emit toggled and send the approval's own value back
    // to it through setConfirmed().
    if (confirm_->isChecked() != approval_->confirmed()) {
        const QSignalBlocker blocker(confirm_);
        confirm_->setChecked(approval_->confirmed());
    }
    confirm_->setEnabled(!approval_->busy());
    approve_->setEnabled(approval_->canApprove());
    cancel_->setEnabled(!approval_->busy() && loaded);
    update();
}

void SeriesDeviceLoginApproval::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), options_.background.value_or(notesFormSheetColor(this)));
}

// The page has no layout of its own, so its parts are placed by hand. The title leaves 72 free on
// both sides to stay centred: at a width of 400 it runs from 72 to 328. refresh() comes last
// because the tick box font depends on the new width.
void SeriesDeviceLoginApproval::resizeEvent(QResizeEvent*) {
    const int top = header_ ? kHeaderHeight : 0;
    if (header_) {
        header_->setGeometry(0, 0, width(), kHeaderHeight);
        const QSize backSize = back_->sizeHint();
        back_->setGeometry(12, (kHeaderHeight - backSize.height()) / 2, backSize.width(), backSize.height());
        headerTitle_->setGeometry(72, 0, std::max(0, width() - 144), kHeaderHeight);
    }
    scroll_->setGeometry(0, top, width(), height() - top);
    refresh();
}

}  // namespace notes
