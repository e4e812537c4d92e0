/*
 * Shows two lists of saved accounts and runs the slow work behind them as coroutines. Both pages
 * keep their state in members and rebuild their rows from it in refresh(), so a change of state
 * shows only after refresh(). A tap travels from AccountRow through its callback to choose() or
 * select(); the switcher then hands over to SwitcherSteps, which waits for NotesAccount and writes
 * the outcome back into the page. busy_ turns away a second action and feeds the route's pop
 * guard. The logout card logs out other accounts itself but leaves the signed-in one to the caller
 * of confirmNotesLogout().
 */
#include "account_ui/NotesAccountSwitcher.h"

#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountSettingsKit.h"
#include "account_ui/DeviceLoginOpeners.h"
#include "account_ui/LoginScreen.h"
#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetConfirm.h"
#include "engine/AsyncTask.h"
#include "model/FormatError.h"
#include "shell/NotesActionButton.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

namespace {

// Used as the title of a row whose account has a missing or empty display_name.
const QString kAccountName = QStringLiteral("Corvelleアカウント");

// An account without a public_id yields an empty string, which NotesAccountSwitcher::choose()
// turns away.
QString idOf(const boost::json::object& account) {
    return servicejson::memberAsText(account, "public_id").value_or(QString());
}

QString nameOf(const boost::json::object& account) {
    const std::optional<QString> name = servicejson::memberAsText(account, "display_name");
    return name && !name->isEmpty() ? *name : kAccountName;
}

// An empty handle is treated like a missing one, so callers meet a single form of "no handle".
std::optional<QString> handleOf(const boost::json::object& account) {
    const std::optional<QString> handle = servicejson::memberAsText(account, "handle");
    if (handle && !handle->isEmpty())
        return handle;
    return std::nullopt;
}

// One account of a list: the picture, the name, the handle line and a trailing mark.
class AccountRow : public QWidget {
public:
    // Check marks the signed-in account in the switcher; Selected and Unselected are the two
    // states of a choice in the logout card. With None the text also gets the room the mark would
    // take.
    enum class Mark { None, Check, Selected, Unselected };

    // An empty onTap makes the row inert: it keeps the arrow cursor and reacts() stays false. The
    // switcher does this for the signed-in account. The name is read once here, so changed account
    // data needs a new row.
    AccountRow(const boost::json::object& account, const QString& key, std::optional<QString> second, Mark mark,
               std::function<void()> onTap)
        : name_(nameOf(account)), second_(std::move(second)), mark_(mark), onTap_(std::move(onTap)) {
        setObjectName(key);
        setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        avatar_ = new SavedAccountAvatarView(account, this);
        setMinimumHeight(76);
    }

    void setMark(Mark mark) {
        mark_ = mark;
        update();
    }
    // Asked on press and again on release, since the row may be disabled between the two.
    bool reacts() const { return bool(onTap_) && isEnabled(); }
    QString name() const { return name_; }
    std::optional<QString> second() const { return second_; }
    QSize sizeHint() const override { return QSize(320, 76); }

protected:
    // Centres the 40 pixel picture: in a row 76 high its top lies at (76 - 40) / 2 = 18.
    void resizeEvent(QResizeEvent*) override { avatar_->move(SettingsRow::kInset, (height() - 40) / 2); }

    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton && reacts();
        update();
    }
    // A tap counts only if the press began on this row and the release is still inside it, so
    // dragging off cancels. pressed_ is cleared before the callback runs and nothing follows the
    // call, because the callback can rebuild the list and schedule this very row for deletion.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool was = pressed_;
        pressed_ = false;
        update();
        if (was && rect().contains(event->position().toPoint()) && reacts())
            onTap_();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pressed_)
            painter.fillRect(rect(), QColor::fromRgba(series::withOpacity(settingsForeground(this), 0.06)));
        // The text starts after the inset, the picture's 40 pixels and a gap of 14. A mark takes
        // another 36 on the right: its 24 pixel box and 12 of space. A row 320 wide with a mark
        // thus leaves 230 less two insets, and a very narrow row is held at zero.
        const double x = SettingsRow::kInset + 40 + 14;
        const double markWidth = mark_ == Mark::None ? 0 : 36;
        const double textWidth = std::max(0.0, width() - x - SettingsRow::kInset - markWidth);
        QFont title = font();
        title.setPixelSize(16);
        title.setWeight(QFont::DemiBold);
        QFont small = font();
        small.setPixelSize(13);
        const QFontMetricsF titleMetrics(title);
        const QFontMetricsF smallMetrics(small);
        // Name and handle are centred as one block. With line heights of 20 and 16 the block is 20
        // + 16 + 2 = 38, so in a row of 76 the name starts at 19 and the handle at 19 + 22 = 41.
        // Without a handle the name is centred alone.
        const double block = titleMetrics.height() + (second_ ? smallMetrics.height() + 2 : 0);
        double y = (height() - block) / 2;
        painter.setFont(title);
        painter.setPen(QColor::fromRgba(settingsForeground(this)));
        painter.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(name_, Qt::ElideRight, textWidth));
        if (second_) {
            y += titleMetrics.height() + 2;
            painter.setFont(small);
            painter.setPen(QColor::fromRgba(settingsMutedForeground(this)));
            painter.drawText(QRectF(x, y, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(*second_, Qt::ElideRight, textWidth));
        }
        const QRectF box(width() - SettingsRow::kInset - 24, (height() - 24) / 2, 24, 24);
        const QColor accent = QColor::fromRgba(settingsCheckColor(this));
        switch (mark_) {
        case Mark::None:
            break;
        case Mark::Check: {
            painter.setPen(QPen(accent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath check;
            check.moveTo(box.left() + 5, box.center().y());
            check.lineTo(box.left() + 10, box.bottom() - 6);
            check.lineTo(box.right() - 4, box.top() + 6);
            painter.drawPath(check);
            break;
        }
        case Mark::Selected: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            painter.setPen(QPen(series::Theme::of(this).isDark() ? Qt::black : Qt::white, 2.2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            QPainterPath check;
            check.moveTo(box.left() + 7, box.center().y());
            check.lineTo(box.left() + 10.5, box.bottom() - 8);
            check.lineTo(box.right() - 6.5, box.top() + 8.5);
            // The brush still holds the accent colour of the disc; left on, drawPath() would fill
            // the area of the open check mark as well.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
            break;
        }
        case Mark::Unselected:
            painter.setPen(QPen(QColor::fromRgba(series::withOpacity(settingsMutedForeground(this), 0.7)), 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(2, 2, -2, -2));
            break;
        }
    }

private:
    QString name_;
    std::optional<QString> second_;
    Mark mark_;
    std::function<void()> onTap_;
    SavedAccountAvatarView* avatar_ = nullptr;
    bool pressed_ = false;
};

NotesActionButton* wideButton(NotesActionButton::Kind kind, const QString& label, AccountGlyph glyph,
                              const QString& key, QWidget* parent) {
    auto* button = new NotesActionButton(kind, label, parent);
    button->setObjectName(key);
    button->setMinimumButtonHeight(48);
    button->setFixedHeight(48);
    // The icon is drawn on request, in the colour and pixel ratio the button passes in, so the
    // glyph is captured by value and does not depend on this call's arguments.
    button->setLeadingIcon([glyph](QRgb color, qreal ratio) { return accountGlyphImage(glyph, 18, color, ratio); });
    return button;
}

}  // namespace

// NotesAccountSwitcher ---------------------------------------------------------------------------

struct SwitcherSteps {
    // Fetches the list for one load() call. Errors end here as a flag and reach the user through
    // refresh(), not through the returned task.
    static AsyncTask<void> load(NotesAccountSwitcher* page, int serial) {
        QList<boost::json::object> accounts;
        bool failed = false;
        try {
            const QFuture<QList<boost::json::object>> listing = NotesAccount::savedAccounts();
            accounts = co_await listing;
        } catch (...) {
            failed = true;
        }
        // Only the newest load may write to the page. If load() ran twice, the serials are 1 and
        // 2, and the answer to 1 is dropped even when it comes last, be it a list or a failure.
        if (serial != page->loadSerial_)
            co_return;
        page->loading_ = false;
        // No value means the fetch failed, which refresh() shows as kListFailed; an empty list is
        // a valid answer and is kept apart from that.
        if (failed)
            page->accounts_.reset();
        else
            page->accounts_ = accounts;
        page->refresh();
    }

    // Runs one switch that NotesAccountSwitcher::choose() has already checked. An earlier message
    // is cleared first, so an old failure does not stand beside the new attempt, and the refresh
    // locks the rows and buttons.
    static AsyncTask<void> choose(NotesAccountSwitcher* page, QString publicId) {
        page->setBusy(true);
        page->message_.reset();
        page->refresh();
        try {
            const QFuture<void> switching = NotesAccount::activateSavedAccount(publicId);
            co_await switching;
            // Busy has to be cleared before back(): the pop guard installed by setBusy() answers
            // false for as long as busy_ is set.
            page->setBusy(false);
            page->back();
        } catch (const FormatError& error) {
            // A FormatError brings its own sentence to show; every other exception is replaced by
            // the fixed text below.
            page->message_ = error.message();
            page->setBusy(false);
        } catch (...) {
            page->message_ = NotesAccountSwitcher::kSwitchFailed;
            page->setBusy(false);
        }
        page->refresh();
    }

    // Holds the page busy while the login screen is open. Only an answer of true leaves the
    // switcher; false, or a screen closed without an answer, keeps it open and fetches the list
    // again, whose refresh() also brings the buttons in line with busy_.
    static AsyncTask<void> add(NotesAccountSwitcher* page) {
        page->setBusy(true);
        const QFuture<std::optional<bool>> login = showNotesLogin(page);
        const std::optional<bool> answered = co_await login;
        page->setBusy(false);
        if (answered.value_or(false)) {
            page->back();
            co_return;
        }
        page->load();
    }
};

NotesAccountSwitcher::NotesAccountSwitcher(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("account-switcher"));
    auto* bar = new SettingsHeaderBar(kHeaderHeight);
    bar->setFixedHeight(kHeaderHeight);
    auto* title = new SettingsText(kTitle, 18, 600, false, Qt::AlignCenter, bar);
    title->setObjectName(QStringLiteral("account-switcher-title"));
    series::SeriesGlassIconButton::Options backOptions;
    backOptions.onPressed = [this] {
        if (!busy_)
            back();
    };
    backOptions.tooltip = QStringLiteral("設定へ戻る");
    backOptions.destinationLabel = QStringLiteral("アカウントとプライバシー");
    auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                   backOptions, bar);
    back->setObjectName(QStringLiteral("settings-back"));
    backButton_ = back;
    auto* done = new NotesSheetConfirm(
        [this] {
            if (busy_)
                return;
            // Inside the settings flow this closes the whole flow, while the back button leaves
            // only this page. Outside a flow there is just the one sheet to pop.
            if (NotesSettingsFlow* flow = NotesSettingsFlow::of(this))
                flow->close();
            else
                notesPopSheet(this);
        },
        QStringLiteral("完了"), QStringLiteral("settings-done"), bar);
    doneButton_ = done;
    bar->title = title;
    bar->leading = back;
    bar->trailing = done;
    header_ = new NotesFlowHeader(new NotesFrostedHeader(bar), this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("account-switcher-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // The scroll area runs underneath the header, so the column's top margin is the header height
    // plus 12, 84 in all. The first row starts clear of the header, and later rows scroll beneath
    // it.
    list_ = accountColumn(nullptr, QMargins(22, kHeaderHeight + 12, 22, 12));
    list_->setAutoFillBackground(false);
    scroll->setWidget(list_);
    // QScrollArea::setWidget() switches the widget's background fill on, so it has to be switched
    // off again after that call.
    list_->setAutoFillBackground(false);
    scroll_ = scroll;

    bottom_ = accountColumn(this, QMargins(22, 12, 22, 20), 0);
    const QPointer<NotesAccountSwitcher> self(this);
    // The scan button exists only if someone is signed in when the page is built. Otherwise scan_
    // stays null, which refresh() has to test for.
    if (NotesAccount::token()) {
        auto* scan = wideButton(NotesActionButton::Kind::Outlined, QStringLiteral("二次元コードを読み取る"),
                                AccountGlyph::QrScanner, QStringLiteral("account-scan-login"), bottom_);
        connect(scan, &QAbstractButton::clicked, this, [self] {
            if (self && !self->busy_)
                startDetached(showDeviceLoginScanner(self));
        });
        bottom_->layout()->addWidget(scan);
        static_cast<QVBoxLayout*>(bottom_->layout())->addSpacing(10);
        scan_ = scan;
    }
    auto* add = wideButton(NotesActionButton::Kind::Filled, QStringLiteral("アカウントを追加"), AccountGlyph::PersonAdd,
                           QStringLiteral("account-add"), bottom_);
    connect(add, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->addAccount());
    });
    bottom_->layout()->addWidget(add);
    add_ = add;
    // Must stay last: load() calls refresh() at once, and that uses the list, the header buttons
    // and add_ without checking them for null.
    load();
}

NotesAccountSwitcher::~NotesAccountSwitcher() = default;

// Shows the loading ring straight away and fetches in the background. May be called again while a
// fetch is running; the raised serial makes the earlier answer void.
void NotesAccountSwitcher::load() {
    loading_ = true;
    const int serial = ++loadSerial_;
    refresh();
    startDetached(QFuture<void>(SwitcherSteps::load(this, serial)));
}

// Returns a finished future and changes nothing when a step is running, the row has no id, or the
// account is already the signed-in one.
QFuture<void> NotesAccountSwitcher::choose(const QString& publicId) {
    if (busy_ || publicId.isEmpty() || NotesAccount::publicId() == publicId)
        return readyFuture();
    return SwitcherSteps::choose(this, publicId);
}

QFuture<void> NotesAccountSwitcher::addAccount() {
    if (busy_)
        return readyFuture();
    return SwitcherSteps::add(this);
}

// Sets the flag and the guard but does not redraw; callers run refresh() when the buttons should
// follow.
void NotesAccountSwitcher::setBusy(bool busy) {
    busy_ = busy;
    if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
        const QPointer<NotesAccountSwitcher> self(this);
        // The guard reads busy_ each time it is asked, and lets the route go once the page has
        // been deleted.
        route->setPopGuard([self] { return !self || !self->busy_; });
    }
}

void NotesAccountSwitcher::back() { notesPopSheet(this); }

// Rebuilds the column from loading_, accounts_ and message_, in that order of precedence for the
// list: ring, failure text, rows. The message is added below whichever of them is shown.
void NotesAccountSwitcher::refresh() {
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // Widgets go through deleteLater(), since a rebuild can start from the tap handler of a row in
    // this list. The layout item is not a QObject and is deleted directly.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (loading_) {
        auto* ring = new AccountRing(36, 3, list_);
        ring->setObjectName(QStringLiteral("account-switcher-loading"));
        layout->addSpacing(24);
        layout->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (!accounts_) {
        auto* text = new SettingsText(kListFailed, 15, 400, false, Qt::AlignLeft, list_);
        text->setObjectName(QStringLiteral("account-switcher-list-failed"));
        layout->addWidget(text);
    } else {
        QList<QWidget*> rows;
        const QPointer<NotesAccountSwitcher> self(this);
        for (const boost::json::object& account : *accounts_) {
            const QString id = idOf(account);
            const bool current = NotesAccount::publicId() == id;
            const std::optional<QString> handle = handleOf(account);
            // Stays empty for the signed-in account, so that its row shows the check mark and
            // ignores taps.
            std::function<void()> tap;
            if (!current)
                tap = [self, id] {
                    if (self)
                        startDetached(self->choose(id));
                };
            auto* row = new AccountRow(account, QStringLiteral("switch-account-") + id,
                                       QStringLiteral("@") + handle.value_or(QString()),
                                       current ? AccountRow::Mark::Check : AccountRow::Mark::None, tap);
            row->setEnabled(!busy_);
            rows.append(row);
        }
        layout->addWidget(new SettingsRowGroup(rows, false, list_));
    }
    if (message_) {
        layout->addSpacing(16);
        auto* text = new SettingsText(*message_, 14, 400, false, Qt::AlignLeft, list_);
        text->setObjectName(QStringLiteral("account-switcher-message"));
        layout->addWidget(text);
        layout->addSpacing(16);
    }
    // Takes up the spare height so that the rows stay at the top of a tall page.
    layout->addStretch(1);
    backButton_->setEnabled(!busy_);
    doneButton_->setEnabled(!busy_);
    if (scan_)
        scan_->setEnabled(!busy_);
    add_->setEnabled(!busy_);
    // Sent last, when rows, message and buttons already agree with the state.
    Q_EMIT changed();
}

// The bottom buttons get the height they ask for and the list takes the rest, from the top edge
// down. The header is raised because it overlaps the list.
void NotesAccountSwitcher::resizeEvent(QResizeEvent*) {
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    const int bottomHeight = bottom_->sizeHint().height();
    bottom_->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    scroll_->setGeometry(0, 0, width(), std::max(0, height() - bottomHeight));
    header_->raise();
}

void NotesAccountSwitcher::paintEvent(QPaintEvent*) {}

// The returned future finishes when the page is closed, however that happens; the page's own
// result is dropped. The callback holds the promise, which keeps it alive until then.
QFuture<void> showNotesAccountSwitcher(QWidget* context) {
    auto promise = engine::startedPromise<void>();
    const QFuture<QVariant> shown = showNotesSettingsPage(
        context, [] { return new NotesAccountSwitcher; }, NotesSettingsPageOptions{.keepHeaderUntilReady = true});
    engine::whenDone(shown, [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

// NotesLogoutCard --------------------------------------------------------------------------------

namespace {

// Hands the list to take on success only. On failure take is not called, and the error goes no
// further.
AsyncTask<void> loadLogoutList([[maybe_unused]] NotesLogoutCard* card, std::function<void(QList<boost::json::object>)> take) {
    try {
        const QFuture<QList<boost::json::object>> listing = NotesAccount::savedAccounts();
        QList<boost::json::object> accounts = co_await listing;
        take(std::move(accounts));
    } catch (...) {
        // The card keeps the signed-in account alone.
    }
}

// Turns the outcome into a bool for finished, so the card needs no exception handling of its own.
AsyncTask<void> logoutOther([[maybe_unused]] NotesLogoutCard* card, QString publicId, std::function<void(bool)> finished) {
    bool done = false;
    try {
        const QFuture<void> leaving = NotesAccount::logoutSavedAccount(publicId);
        co_await leaving;
        done = true;
    } catch (...) {
    }
    // Called outside the try block, so success and failure share one call and an exception from
    // the callback is not taken for a failed logout.
    finished(done);
}

}  // namespace

// Remembers the access token of this moment in owner_; confirm() compares against it later. The
// card is usable at once with the signed-in account and takes the full list when it arrives.
NotesLogoutCard::NotesLogoutCard(QWidget* parent) : QWidget(parent), owner_(NotesAccount::token()) {
    setObjectName(QStringLiteral("logout-card"));
    if (NotesAccount::token()) {
        // A provisional entry with just the id and the name. It has no handle, so the row has a
        // single line until the loaded list replaces it.
        boost::json::object current;
        current["public_id"] = servicejson::textOrNull(NotesAccount::publicId());
        current["display_name"] = servicejson::textOrNull(NotesAccount::displayName());
        shown_.append(current);
    }
    // The signed-in account is preselected. With nobody signed in nothing is selected, and the
    // logout button stays disabled until a row is tapped.
    selected_ = NotesAccount::token() ? NotesAccount::publicId() : std::nullopt;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* lead = new SettingsText(QStringLiteral("ログアウトするアカウントを選んでください。端末のノートは残ります。"), 15,
                                  400, false, Qt::AlignLeft, this);
    lead->setObjectName(QStringLiteral("logout-card-text"));
    column->addWidget(lead);
    column->addSpacing(20);
    list_ = accountColumn(this);
    column->addWidget(list_);
    errorText_ = accountErrorText(QStringLiteral("logout-card-error"), this);
    column->addSpacing(12);
    column->addWidget(errorText_);

    const QPointer<NotesLogoutCard> self(this);
    auto* logout = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("ログアウト"));
    logout->setObjectName(QStringLiteral("logout-card-confirm"));
    logout->setMinimumButtonHeight(48);
    connect(logout, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->confirm());
    });
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("logout-card-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [self] {
        if (self && !self->busy_)
            self->close(false);
    });
    // Both buttons are stored before the list is requested, because the callback below runs
    // refresh(), which uses them. They are made without a parent; confirmNotesLogout() passes them
    // to the dialog as its actions.
    logout_ = logout;
    cancel_ = cancel;
    startDetached(QFuture<void>(loadLogoutList(this, [self](QList<boost::json::object> accounts) {
        if (!self)
            return;
        self->shown_ = std::move(accounts);
        self->refresh();
    })));
    refresh();
}

void NotesLogoutCard::select(const QString& publicId) {
    if (busy_)
        return;
    selected_ = publicId;
    refresh();
}

void NotesLogoutCard::close(bool value) { notesPopSheet(this, value); }

// Has three outcomes: the session changed and the card closes with false, the signed-in account
// was chosen and it closes with true, or another account was chosen and is logged out from here.
QFuture<void> NotesLogoutCard::confirm() {
    if (busy_ || !selected_)
        return readyFuture();
    // The choice was made for the session the card opened with: after a switch or a
    // logout elsewhere nobody is logged out.
    if (NotesAccount::token() != owner_) {
        close(false);
        return readyFuture();
    }
    // True asks the caller to do the logout. With nobody signed in, token and owner_ are both
    // empty, so the check above passes and a chosen saved account goes on to logoutOther().
    if (NotesAccount::token() && selected_ == NotesAccount::publicId()) {
        close(true);
        return readyFuture();
    }
    busy_ = true;
    error_.reset();
    refresh();
    const QPointer<NotesLogoutCard> self(this);
    if (series::SeriesRoute* route = series::SeriesRoute::of(this))
        route->setPopGuard([self] { return !self || !self->busy_; });
    return logoutOther(this, *selected_, [self](bool done) {
        if (!self)
            return;
        if (done) {
            self->close(false);
            return;
        }
        // A failure unlocks the card and keeps the selection, so the same account can be tried
        // again without choosing it anew.
        self->busy_ = false;
        self->error_ = kFailed;
        self->refresh();
    });
}

// Rebuilds the rows from shown_ and selected_. Since select() calls this from a row's own tap, the
// old rows are removed with deleteLater().
void NotesLogoutCard::refresh() {
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QList<QWidget*> rows;
    const QPointer<NotesLogoutCard> self(this);
    for (const boost::json::object& account : shown_) {
        const QString id = idOf(account);
        const std::optional<QString> handle = handleOf(account);
        // Unlike in the switcher, the signed-in account's row can be tapped too, and an account
        // without a handle gets no second line.
        auto* row = new AccountRow(account, QStringLiteral("logout-account-") + id,
                                   handle ? std::optional<QString>(QStringLiteral("@") + *handle) : std::nullopt,
                                   selected_ == id ? AccountRow::Mark::Selected : AccountRow::Mark::Unselected,
                                   [self, id] {
                                       if (self)
                                           self->select(id);
                                   });
        row->setEnabled(!busy_);
        rows.append(row);
    }
    if (!rows.isEmpty())
        layout->addWidget(new SettingsRowGroup(rows, false, list_));
    errorText_->setText(error_.value_or(QString()));
    errorText_->setVisible(error_.has_value());
    // Needs a selection as well as an idle card, matching the first check in confirm().
    logout_->setEnabled(!busy_ && selected_.has_value());
    cancel_->setEnabled(!busy_);
    Q_EMIT changed();
}

// Shows the card in a dialog and turns the way it closed into a bool. The back button and the
// cancel button both close with false, and do nothing while a logout runs.
QFuture<bool> confirmNotesLogout(QWidget* context) {
    auto promise = engine::startedPromise<bool>();
    const QFuture<QVariant> shown = showNotesSettingsPage(context, [] {
        auto* card = new NotesLogoutCard;
        auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")));
        back->setObjectName(QStringLiteral("logout-card-back"));
        const QPointer<NotesLogoutCard> held(card);
        series::SeriesGlassIconButtonOptions backOptions;
        backOptions.tooltip = QStringLiteral("戻る");
        backOptions.onPressed = [held] {
            if (held && !held->busy())
                notesPopSheet(held, false);
        };
        back->setOptions(backOptions);
        GlassDialogOptions options;
        options.title = NotesLogoutCard::kTitle;
        options.content = card;
        options.leading = back;
        options.maxWidth = 440;
        options.actions = {card->logoutButton(), card->cancelButton()};
        auto* dialog = new GlassDialog(options);
        dialog->setObjectName(QStringLiteral("logout-dialog"));
        return dialog;
    });
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        // resultCount() is tested before result(), as a page closed without a value leaves nothing
        // to read. Only an explicit true counts; a cancelled or empty future means no.
        const bool yes = done.isFinished() && !done.isCanceled() && done.resultCount() > 0 && done.result() == QVariant(true);
        promise->addResult(yes);
        promise->finish();
    });
    return promise->future();
}

}  // namespace notes
