/*
 * Builds the account section of the settings and the credits page. Which rows appear, and which
 * flow a tap starts, depends on whether NotesAccount holds a token at that moment; when the
 * account reports a change, the header updates its texts and picture in place while the rows are
 * thrown away and built again. Taps lead into coroutines for login, logout and deletion, which
 * hold the section through a QPointer because it can be destroyed while a dialog or request is
 * pending. They check that pointer, and in the logout also the token, again after waiting. The
 * credits page is independent of the session and only opens links.
 */
#include "account_ui/AccountSettingsContent.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/NotesNotifications.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountAvatarCard.h"
#include "account_ui/AccountDeletionDialog.h"
#include "account_ui/AccountSettingsKit.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/NotesAccountSwitcher.h"
#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "engine/AsyncTask.h"
#include "engine/MethodChannel.h"
#include "shell/LegalDocument.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesSnackBar.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef QV_CREDITS_ICONS_URL
#error "the credits' addresses must be set by the build"
#endif

namespace notes {

namespace {

// Shown as the name when the session has no display name, and as the identifier when a signed-in
// profile offers neither an e-mail nor a handle.
const QString kAccountName = QStringLiteral("Corvelleアカウント");

// The notification step of a logout; tests replace it.
struct DisconnectHook {
    AccountSettingsContent::Disconnect run;
};

// The static sits inside the function, so it is built on first use and shared by later calls.
// While run is empty, the real notification step is used; passing an empty function to
// setDisconnectForTesting therefore restores it.
DisconnectHook& disconnectHook() {
    static DisconnectHook hook;
    return hook;
}

QFuture<void> disconnectNotifications(const QString& token) {
    if (disconnectHook().run)
        return disconnectHook().run(token);
    return NotesNotifications::instance()->disconnect(token);
}

// The leading tile of a row, painting one of the account icons in white.
std::function<void(QPainter&, const QRectF&)> tileGlyph(AccountGlyph glyph) {
    // The glyph is captured by value because the painter is kept in the row's options and runs
    // long after this function has returned. The 20 x 20 box starts 10 px left of and above the
    // tile's centre, which centres the glyph whatever the tile's size.
    return [glyph](QPainter& painter, const QRectF& tile) {
        const QRectF box(tile.center() - QPointF(10, 10), QSizeF(20, 20));
        paintAccountGlyph(painter, box, glyph, Qt::white);
    };
}

// Builds one tappable row of the section. A destructive row loses its chevron and takes the
// warning colour for both tile and title. The caller places the returned row in a group; it has no
// parent yet.
SettingsRow* row(const QString& key, const QString& title, AccountGlyph glyph, std::function<void()> onTap,
                 bool destructive = false) {
    SettingsRowOptions options;
    options.key = key;
    options.title = title;
    options.leadingPainter = tileGlyph(glyph);
    options.trailing = destructive ? SettingsTrailing::None : SettingsTrailing::Chevron;
    if (destructive) {
        options.tileColor = AccountSettingsContent::kDestructive;
        options.titleColor = AccountSettingsContent::kDestructive;
    }
    options.onTap = std::move(onTap);
    auto* widget = new SettingsRow(options);
    // The key doubles as the object name by which the row can be found. Without a key the title is
    // used behind a prefix, so the name is still not empty.
    widget->setObjectName(key.isEmpty() ? QStringLiteral("settings-row-") + title : key);
    return widget;
}

// The round edit badge at the lower right of the header's picture.
class EditBadge : public QAbstractButton {
public:
    explicit EditBadge(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("settings-avatar-edit"));
        setToolTip(QStringLiteral("プロフィール画像を変更"));
        setAccessibleName(QStringLiteral("プロフィール画像を変更"));
        setCursor(Qt::PointingHandCursor);
        // The widget is larger than what it paints: 44 px take the press, while the circle is 32
        // px wide. The painted circle therefore starts (44 - 32) / 2 = 6 px inside each edge, and
        // IdentityPreview has to subtract the same 6 px when it places the badge.
        setFixedSize(AccountSettingsIdentity::kBadgeTouch, AccountSettingsIdentity::kBadgeTouch);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = AccountSettingsIdentity::kBadge;
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        QColor fill = QColor::fromRgba(accountPrimary(this));
        // The pressed state is shown only by the fill: darker(112) divides the colour's brightness
        // by 1.12. The white glyph on top stays as it is.
        if (isDown())
            fill = fill.darker(112);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        paintAccountGlyph(painter, QRectF(circle.center() - QPointF(9, 9), QSizeF(18, 18)), AccountGlyph::Edit,
                          Qt::white);
    }
};

// Picture and badge: the picture centred, the badge reaching past its lower right.
class IdentityPreview : public QWidget {
public:
    // Room on both sides of the picture, equal to the badge's overhang of 7 plus the 6 px of
    // invisible touch area around its circle. It is added on the left as well, so the picture
    // stays in the middle. If either badge size changes, this number has to follow.
    static constexpr int kSideRoom = 13;

    IdentityPreview(AccountPictureCircle* picture, QWidget* badge, QWidget* parent)
        : QWidget(parent), picture_(picture), badge_(badge) {
        setObjectName(QStringLiteral("settings-avatar-preview"));
        setAccessibleName(QStringLiteral("プロフィール画像"));
        setAccessibleDescription(QStringLiteral("image"));
        // The picture becomes a child first and the badge second. Later siblings are stacked above
        // earlier ones, so the badge paints over the picture and gets the presses where the two
        // overlap.
        picture->setParent(this);
        badge->setParent(this);
        const int d = AccountSettingsIdentity::kDiameter;
        // With a 96 px picture this gives 96 + 26 = 122 px in width and 96 + 7 + 6 = 109 px in
        // height, just enough to hold the badge's touch area, since a child is clipped to its
        // parent.
        setFixedSize(d + 2 * kSideRoom, d + AccountSettingsIdentity::kBadgeOverhang +
                                             (AccountSettingsIdentity::kBadgeTouch - AccountSettingsIdentity::kBadge) / 2);
        picture->move(kSideRoom, 0);
        // Left edge of the visible circle: 13 + 96 + 7 - 32 = 84. Less the inset of 6, the badge
        // goes to x = 78 and y = 96 + 7 - 32 - 6 = 65, so its 44 px end exactly at the preview's
        // 122 and 109.
        const int badgeCircle = kSideRoom + d + AccountSettingsIdentity::kBadgeOverhang - AccountSettingsIdentity::kBadge;
        const int inset = (AccountSettingsIdentity::kBadgeTouch - AccountSettingsIdentity::kBadge) / 2;
        badge->move(badgeCircle - inset, d + AccountSettingsIdentity::kBadgeOverhang - AccountSettingsIdentity::kBadge - inset);
    }

private:
    AccountPictureCircle* picture_;
    QWidget* badge_;
};

// Confirms, takes the notifications down, then logs out. The order matters: the disconnect is made
// with the token of the session that is about to end. The token is copied at the start, and each
// later step compares against that copy, so a confirmation given for one account can't log out
// another that was switched to meanwhile.
AsyncTask<void> logoutFlow(QPointer<QWidget> section) {
    const std::optional<QString> token = NotesAccount::token();
    if (!token || !section)
        co_return;
    const QFuture<bool> asking = confirmNotesLogout(section.data());
    const bool chosen = co_await asking;
    // Stops when the user declined, when the section is gone, or when the session changed while
    // the question was open.
    if (!chosen || !section || NotesAccount::token() != token)
        co_return;
    try {
        const QFuture<void> disconnecting = disconnectNotifications(*token);
        co_await disconnecting;
    } catch (...) {
        // A failed disconnect ends the flow with the session still signed in, so the user can try
        // again. The message needs a living section to appear on; without one the flow ends
        // silently.
        if (section)
            showNotesSnackBar(section.data(), AccountSettingsContent::kDisconnectFailed, AccountSettingsContent::kSnackMs);
        co_return;
    }
    // Once confirmed, the logout goes through even when the section closed meanwhile,
    // as long as the confirmed account is still the signed-in one.
    if (NotesAccount::token() != token)
        co_return;
    startDetached(NotesAccount::logout());
}

AsyncTask<void> loginFlow(QPointer<QWidget> section) {
    if (!section)
        co_return;
    const QFuture<std::optional<bool>> login = showNotesLogin(section.data());
    co_await login;
}

// Signed out, this only shows a sheet asking the user to log in first. Signed in, it runs the
// deletion dialog and leaves the settings only when that reports true; a cancelled deletion keeps
// them open.
AsyncTask<void> deleteFlow(QPointer<QWidget> section) {
    if (!section)
        co_return;
    if (!NotesAccount::token()) {
        const QFuture<QVariant> shown = showNotesFormSheet(section.data(), [] {
            auto* text = new SettingsText(QStringLiteral("削除するアカウントにログインしてから、この設定を開いてください。"), 15);
            text->setObjectName(QStringLiteral("settings-delete-signed-out-text"));
            auto* close = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("閉じる"));
            close->setObjectName(QStringLiteral("settings-delete-signed-out-close"));
            auto* dialog = new NotesSheetDialog(QStringLiteral("ログインしていません"), text, {close});
            dialog->setObjectName(QStringLiteral("settings-delete-signed-out"));
            // The dialog is also the connection's context object, so the connection ends with the
            // dialog and the captured pointer isn't used after its destruction.
            QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog); });
            return dialog;
        });
        co_await shown;
        co_return;
    }
    const QFuture<bool> deleting = showAccountDeletion(section.data());
    const bool deleted = co_await deleting;
    if (!deleted || !section)
        co_return;
    // The section may be hosted in a settings flow or stand in a sheet of its own. The whole flow
    // is closed when there is one; otherwise just the surrounding sheet is popped.
    if (NotesSettingsFlow* flow = NotesSettingsFlow::of(section.data()))
        flow->close();
    else
        notesPopSheet(section.data());
}

}  // namespace

// AccountSettingsIdentity ------------------------------------------------------------------------

AccountSettingsIdentity::AccountSettingsIdentity(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings-account-identity"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 18);
    column->setSpacing(0);
    picture_ = new AccountPictureCircle({.diameter = kDiameter, .placeholderIcon = 42, .fill = {}, .iconColor = {}});
    picture_->setObjectName(QStringLiteral("settings-account-avatar"));
    auto* badge = new EditBadge(nullptr);
    badge_ = badge;
    const QPointer<AccountSettingsIdentity> self(this);
    connect(badge, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(editAccountAvatar(self));
    });
    auto* preview = new IdentityPreview(picture_, badge_, this);
    column->addWidget(preview, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    name_ = new SettingsText(QString(), 25, 700, false, Qt::AlignHCenter, this);
    name_->setObjectName(QStringLiteral("settings-account-name"));
    column->addWidget(name_);
    column->addSpacing(5);
    identifier_ = new SettingsText(QString(), 14, 400, true, Qt::AlignHCenter, this);
    identifier_->setObjectName(QStringLiteral("settings-account-identifier"));
    column->addWidget(identifier_);
    connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, &AccountSettingsIdentity::refresh);
    connect(&NotesAccount::avatar(), &AccountAvatar::changed, this, &AccountSettingsIdentity::refresh);
    // Has to come last: refresh() writes to the picture, the badge and both texts, which must
    // exist by then.
    refresh();
}

QString AccountSettingsIdentity::nameText() {
    if (!NotesAccount::token())
        return kAccountName;
    const std::optional<QString>& name = NotesAccount::displayName();
    return name && !name->isEmpty() ? *name : kAccountName;
}

// Takes the first non-empty of e-mail and handle. For example, an empty e-mail with the handle
// "abc" gives "@abc". A profile with neither falls through to the account name when signed in, or
// to the signed-out text.
QString AccountSettingsIdentity::identifierText() {
    if (const std::optional<boost::json::object>& profile = NotesAccount::profile()) {
        const std::optional<QString> email = servicejson::memberAsText(*profile, "email");
        if (email && !email->isEmpty())
            return *email;
        const std::optional<QString> handle = servicejson::memberAsText(*profile, "handle");
        if (handle && !handle->isEmpty())
            return QStringLiteral("@") + *handle;
    }
    return NotesAccount::token() ? kAccountName : QStringLiteral("未ログイン");
}

// Signed out, the picture is given no bytes even if the avatar still holds some, and the edit
// badge is hidden, so the picture can't be edited without a session.
void AccountSettingsIdentity::refresh() {
    const bool signedIn = NotesAccount::token().has_value();
    picture_->setBytes(signedIn ? NotesAccount::avatar().bytes() : std::nullopt);
    badge_->setVisible(signedIn);
    name_->setText(nameText());
    identifier_->setText(identifierText());
}

// AccountSettingsContent -------------------------------------------------------------------------

AccountSettingsContent::AccountSettingsContent(AccountSettingsActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("account-settings-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AccountSettingsIdentity(this));
    rows_ = accountColumn(this);
    column->addWidget(rows_);
    // Connected and called after rows_ has been created, because rebuild() works on its layout.
    connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, &AccountSettingsContent::rebuild);
    rebuild();
}

void AccountSettingsContent::setDisconnectForTesting(Disconnect disconnect) {
    disconnectHook().run = std::move(disconnect);
}

void AccountSettingsContent::rebuild() {
    // The rows follow the session; the header follows it by itself.
    auto* layout = static_cast<QVBoxLayout*>(rows_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item doesn't delete its widget, so the two are released separately.
        // The widget goes through deleteLater because a rebuild can be set off while one of these
        // rows is still handling its tap. Spacer items have no widget and are just deleted.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const bool signedIn = NotesAccount::token().has_value();
    const QPointer<AccountSettingsContent> self(this);
    if (!signedIn) {
        layout->addSpacing(8);
        auto* login = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("ログイン"), rows_);
        login->setObjectName(QStringLiteral("settings-login"));
        login->setFullyRounded(true);
        login->setMinimumButtonHeight(48);
        login->setLeadingIcon([](QRgb color, qreal ratio) { return accountGlyphImage(AccountGlyph::Login, 18, color, ratio); });
        connect(login, &QAbstractButton::clicked, this, [self] {
            if (self)
                startDetached(self->authenticate());
        });
        layout->addWidget(login);
    }
    // Puts 24 px above each group. Signed out, the login button comes before the first group, with
    // 8 px above it.
    auto group = [&](const QList<QWidget*>& rows) {
        layout->addSpacing(24);
        layout->addWidget(new SettingsRowGroup(rows, false, rows_));
    };
    QList<QWidget*> first;
    // The information row needs both a session and a callback. The consent row below depends on
    // its callback alone, so it is offered signed out too.
    if (signedIn && actions_.openInfo)
        first.append(row(QStringLiteral("settings-account-info"), QStringLiteral("アカウント情報"), AccountGlyph::Badge,
                         actions_.openInfo));
    first.append(row(QStringLiteral("settings-account-switch"), QStringLiteral("アカウントを切り替え・追加"),
                     AccountGlyph::SwitchAccount, [self] {
                         if (self)
                             startDetached(showNotesAccountSwitcher(self));
                     }));
    if (actions_.openConsent)
        first.append(row(QStringLiteral("settings-ai-consent"), QStringLiteral("AIへの送信の同意"), AccountGlyph::Privacy,
                         actions_.openConsent));
    group(first);
    // Makes the tap handler for one legal page. The inner lambda copies the guarded pointer and
    // the document, because it outlives this call; the page itself is built only when the settings
    // page is shown.
    auto legal = [self](LegalDocument document) {
        return [self, document] {
            if (self)
                startDetached(showNotesSettingsPage(self, [document] { return new LegalDocumentPage(document); }));
        };
    };
    group({row(QStringLiteral("settings-terms"), QStringLiteral("利用規約"), AccountGlyph::Document,
               legal(LegalDocument::Terms)),
           row(QStringLiteral("settings-privacy"), QStringLiteral("プライバシーポリシー"), AccountGlyph::Lock,
               legal(LegalDocument::Privacy)),
           row(QStringLiteral("settings-asset-credits"), QStringLiteral("素材クレジット"), AccountGlyph::Info,
               actions_.openCredits)});
    if (signedIn)
        group({row(QStringLiteral("settings-account-session"), QStringLiteral("ログアウト"), AccountGlyph::Logout, [self] {
            if (self)
                startDetached(self->authenticate());
        })});
    group({row(QStringLiteral("settings-delete-account"), QStringLiteral("アカウントを削除"), AccountGlyph::PersonRemove,
               [self] {
                   if (self)
                       startDetached(self->deleteAccount());
               },
               true)});
}

// Shared by the login button and the logout row. The token at the time of the call decides which
// flow runs, not the control that was tapped.
QFuture<void> AccountSettingsContent::authenticate() {
    if (!NotesAccount::token())
        return loginFlow(QPointer<QWidget>(this));
    return logoutFlow(QPointer<QWidget>(this));
}

QFuture<void> AccountSettingsContent::deleteAccount() { return deleteFlow(QPointer<QWidget>(this)); }

// NotesCreditsContent ----------------------------------------------------------------------------

QUrl NotesCreditsContent::iconSetPage() { return QUrl(QStringLiteral(QV_CREDITS_ICONS_URL)); }
// QStringLiteral accepts only a string literal, so the build has to define these addresses with
// their quotes.
QUrl NotesCreditsContent::licencePage() { return QUrl(QStringLiteral(QV_CREDITS_LICENCE_URL)); }
QUrl NotesCreditsContent::driveBrandingPage() { return QUrl(QStringLiteral(QV_CREDITS_DRIVE_URL)); }

void openAccountLink(const QUrl& url) {
    QCborMap arguments;
    // Sent in its percent-encoded form, so a space in the address travels as %20.
    arguments.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
    arguments.insert(QStringLiteral("mode"), QStringLiteral("externalApplication"));
    startDetached(engine::MethodChannel(QString::fromLatin1(engine::channels::kUrlLauncher))
                      .invoke(QStringLiteral("launch"), arguments));
}

namespace {

// A small open-in-new mark at the end of a row.
class TrailingMark : public QWidget {
public:
    explicit TrailingMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        // Lets presses on the mark reach the row beneath it, which would otherwise have a dead
        // spot of 18 x 18 px.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintAccountGlyph(painter, QRectF(rect()), AccountGlyph::OpenInNew,
                          QColor::fromRgba(series::withOpacity(settingsMutedForeground(this), 0.8)));
    }
};

class CreditRow : public SettingsRow {
public:
    CreditRow(SettingsRowOptions options, bool mark) : SettingsRow(std::move(options)) {
        if (mark)
            mark_ = new TrailingMark(this);
    }

protected:
    // The mark isn't in a layout, so it is placed again on each resize, after the base class has
    // handled the event. It is 18 px wide and starts 21 px before the row's inset, leaving 3 px
    // between the two; in a row 60 px high its top is at (60 - 18) / 2 = 21. Rows without a mark
    // skip this.
    void resizeEvent(QResizeEvent* event) override {
        SettingsRow::resizeEvent(event);
        if (mark_)
            mark_->move(width() - SettingsRow::kInset - 21, (height() - 18) / 2);
    }

private:
    QWidget* mark_ = nullptr;
};

}  // namespace

NotesCreditsContent::NotesCreditsContent(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("asset-credits"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds a section title with its own space above and below, indented by 4 px on each side. The
    // call order in this constructor is the order on the page.
    auto heading = [&](const QString& text, int above, int below) {
        column->addSpacing(above);
        QWidget* box = accountColumn(this, QMargins(4, 0, 4, 0));
        box->layout()->addWidget(new SettingsText(text, 13, 600, false, Qt::AlignLeft, box));
        column->addWidget(box);
        column->addSpacing(below);
    };
    heading(QStringLiteral("アイコン"), 0, 16);
    SettingsRowOptions icons;
    icons.key = QStringLiteral("credits-icons");
    icons.title = QStringLiteral("Uicons by Flaticon");
    icons.subtitle = QStringLiteral("Flaticon / Freepik Company");
    icons.leadingPainter = tileGlyph(AccountGlyph::PhotoLibrary);
    icons.onTap = [] { openAccountLink(iconSetPage()); };
    SettingsRowOptions licence;
    licence.key = QStringLiteral("credits-licence");
    licence.title = QStringLiteral("ライセンス・利用条件");
    licence.subtitle = QStringLiteral("Flaticon License（クレジット表記あり）");
    licence.trailing = SettingsTrailing::Chevron;
    licence.onTap = [] { openAccountLink(licencePage()); };
    auto* iconsRow = new CreditRow(icons, false);
    // These rows don't go through row(), which would name the widget, so each gets its key as
    // object name here.
    iconsRow->setObjectName(icons.key);
    auto* licenceRow = new CreditRow(licence, false);
    licenceRow->setObjectName(licence.key);
    column->addWidget(new SettingsRowGroup({iconsRow, licenceRow}, false, this));
    heading(QStringLiteral("サービスの商標"), 20, 8);
    SettingsRowOptions drive;
    drive.key = QStringLiteral("credits-drive");
    drive.title = QStringLiteral("Google Drive");
    drive.subtitle = QStringLiteral("Google Drive is a trademark of Google LLC.");
    drive.onTap = [] { openAccountLink(driveBrandingPage()); };
    auto* driveRow = new CreditRow(drive, true);
    driveRow->setObjectName(drive.key);
    column->addWidget(new SettingsRowGroup({driveRow}, false, this));
    QWidget* noteBox = accountColumn(this, QMargins(4, 16, 4, 16));
    auto* note = new SettingsText(QStringLiteral("Corvelleシリーズの各画面で使用しているアイコンです。"), 13, 400, true,
                                  Qt::AlignLeft, noteBox);
    note->setObjectName(QStringLiteral("credits-note"));
    noteBox->layout()->addWidget(note);
    column->addWidget(noteBox);
}

}  // namespace notes
