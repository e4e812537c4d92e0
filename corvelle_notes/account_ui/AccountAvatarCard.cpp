/*
 * Lets the user replace the account picture, either from a card with a large preview or directly
 * without one. Both ways run the same chain: pick a file, read it within a size limit, crop it to
 * PNG bytes and save those through NotesAccountSettingsEditor. The direct way is guarded by one
 * process-wide flag and reports failure in a snack bar; the card has its own busy_ flag and shows
 * the error text in place. Each chain is a coroutine holding a QPointer, because its widget may be
 * destroyed during any wait.
 */
#include "account_ui/AccountAvatarCard.h"

#include "account/AccountAvatar.h"
#include "account/AuthException.h"
#include "account/NotesAccount.h"
#include "account_ui/AccountSettingsKit.h"
#include "account_ui/AvatarCropPage.h"
#include "account_ui/NotesAccountSettingsEditor.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "engine/AsyncTask.h"
#include "engine/MethodChannel.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesSnackBar.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace notes {

// The single-file dialog for pictures: the chosen path, or none when cancelled.
QFuture<std::optional<QString>> pickAccountPicture() {
    QCborMap type;
    type.insert(QStringLiteral("label"), QStringLiteral("Images"));
    QCborArray extensions;
    for (const char* extension : {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"})
        extensions.append(QString::fromLatin1(extension));
    type.insert(QStringLiteral("extensions"), extensions);
    QCborMap arguments;
    arguments.insert(QStringLiteral("acceptedTypes"), QCborArray{type});
    // The promise is captured by copy in the callback below, which keeps it alive until the dialog
    // has answered, long after this function has returned.
    auto promise = engine::startedPromise<std::optional<QString>>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kFileSelector))
                         .invoke(QStringLiteral("openFile"), arguments),
                     [promise](QFuture<engine::MethodResult> answered) {
                         // A future that ended without a result is turned into a missing-plugin
                         // answer, so it takes the same failure path as an unsuccessful reply.
                         const engine::MethodResult result =
                             answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
                         if (!result.isSuccess()) {
                             promise->setException(std::make_exception_ptr(std::runtime_error("file dialog failed")));
                             promise->finish();
                             return;
                         }
                         std::optional<QString> path;
                         // Success without a path, or with an empty one, means that the user
                         // cancelled. This gives none, which callers end on without showing an
                         // error.
                         if (result.value().isString() && !result.value().toString().isEmpty())
                             path = result.value().toString();
                         engine::finishWith(promise, path);
                     });
    return promise->future();
}

namespace {

// A picture file larger than this is not read (a photo is far smaller).
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
const QString kBadgeFailed = QStringLiteral("プロフィール画像を変更できませんでした。もう一度お試しください。");
const QString kUnreadable = QStringLiteral("画像を読み込めませんでした。");

// A function-local static gives one flag for the whole process, shared by accountAvatarEditing(),
// editAccountAvatar() and EditingRun.
bool& editing() {
    static bool flag = false;
    return flag;
}

// Clears the process-wide flag when a run ends, however it ends.
struct EditingRun {
    EditingRun() { editing() = true; }
    ~EditingRun() { editing() = false; }
    EditingRun(const EditingRun&) = delete;
    EditingRun& operator=(const EditingRun&) = delete;
};

// Throws for a file that cannot be opened, is empty or exceeds the limit of 67,108,864 bytes. The
// message travels as UTF-8, which AvatarCardSteps::change() turns back into text for the card.
QByteArray readPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        throw std::runtime_error(kUnreadable.toStdString());
    // Asks for one byte more than allowed, because size() can be too low, as for a file that grows
    // after the check. If that extra byte arrives, the file is over the limit.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes)
        throw std::runtime_error(kUnreadable.toStdString());
    return bytes;
}

AsyncTask<void> editRun(QPointer<QWidget> context) {
    // Lives in the coroutine's frame, so the flag stays set across all waits and is cleared by
    // each co_return as well as after an exception.
    const EditingRun run;
    try {
        const NotesAccountSettingsEditor editor;
        const QFuture<std::optional<QString>> picking = pickAccountPicture();
        const std::optional<QString> path = co_await picking;
        // `context` turns null when the widget is destroyed, so it is checked again after each
        // wait before it is used as a parent. Cancelling the file dialog or the crop page also
        // ends the run here or below without a message.
        if (!path || !context)
            co_return;
        const QByteArray bytes = readPicture(*path);
        if (!context)
            co_return;
        const QFuture<std::optional<QByteArray>> cropping = showAvatarCropPage(context.data(), bytes);
        const std::optional<QByteArray> png = co_await cropping;
        if (!png || !context)
            co_return;
        const QFuture<void> saving = editor.saveAvatar(*png);
        co_await saving;
    } catch (...) {
        // Every kind of failure gives the same general message; the detail in the exception is not
        // shown on this path.
        if (context)
            showNotesSnackBar(context.data(), kBadgeFailed, 4000);
    }
}

}  // namespace

bool accountAvatarEditing() { return editing(); }

// A call during a running change is not queued: it returns a finished future and opens no second
// file dialog.
QFuture<void> editAccountAvatar(QWidget* context) {
    if (editing())
        return readyFuture();
    return editRun(QPointer<QWidget>(context));
}

// AccountAvatarCard ------------------------------------------------------------------------------

struct AvatarCardSteps {
    // busy_ is set before the first wait, so a second click finds it set and change() returns at
    // once. Every way out below passes through finish(), without which the buttons would stay
    // disabled and the pop guard would keep the page open.
    static AsyncTask<void> change(QPointer<AccountAvatarCard> card) {
        card->busy_ = true;
        card->error_.reset();
        card->refresh();
        try {
            const NotesAccountSettingsEditor editor;
            const QFuture<std::optional<QString>> picking = pickAccountPicture();
            const std::optional<QString> path = co_await picking;
            if (!path || !card) {
                finish(card);
                co_return;
            }
            const QByteArray bytes = readPicture(*path);
            const QFuture<std::optional<QByteArray>> cropping = showAvatarCropPage(card.data(), bytes);
            const std::optional<QByteArray> png = co_await cropping;
            if (!png || !card) {
                finish(card);
                co_return;
            }
            const QFuture<void> saving = editor.saveAvatar(*png);
            co_await saving;
            if (card) {
                // The preview changes only after the upload has succeeded, so a failed change
                // leaves the old picture on the card.
                card->bytes_ = *png;
                card->picture_->setBytes(card->bytes_);
            }
        } catch (const AuthException& error) {
            if (card)
                card->error_ = AccountAvatarCard::kFailedPrefix + error.message();
        } catch (const std::exception& error) {
            // The reason follows the fixed prefix: an unreadable file shows
            // "プロフィール画像を変更できませんでした。画像を読み込めませんでした。".
            if (card)
                card->error_ = AccountAvatarCard::kFailedPrefix + QString::fromUtf8(error.what());
        }
        finish(card);
    }

    // Leaves error_ alone, so that refresh() can show a failure recorded just before. Does nothing
    // when the card is gone.
    static void finish(const QPointer<AccountAvatarCard>& card) {
        if (!card)
            return;
        card->busy_ = false;
        card->refresh();
    }
};

AccountAvatarCard::AccountAvatarCard(QWidget* parent) : QWidget(parent), bytes_(NotesAccount::avatar().bytes()) {
    setObjectName(QStringLiteral("account-avatar-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    // The diameter of 336 is only a starting value; resizeEvent() replaces it with the card's
    // width.
    picture_ = new AccountPictureCircle({.diameter = 336, .placeholderIcon = 120, .fill = 0xFFE5EAF0, .iconColor = 0xFF14212C});
    picture_->setObjectName(QStringLiteral("account-avatar-card-picture"));
    picture_->setBytes(bytes_);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    errorText_ = accountErrorText(QStringLiteral("account-avatar-card-error"), this);
    column->addSpacing(16);
    column->addWidget(errorText_);
    // The button is not put into the card's column and gets no parent here. showAccountAvatar()
    // hands it to the dialog as an action through changeButton(), and other users of the card have
    // to place it as well.
    auto* button = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("写真を選んで変更"));
    button->setObjectName(QStringLiteral("account-avatar-card-change"));
    button->setMinimumButtonHeight(48);
    button->setLeadingIcon(
        [](QRgb color, qreal ratio) { return accountGlyphImage(AccountGlyph::PhotoLibrary, 18, color, ratio); });
    const QPointer<AccountAvatarCard> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->change());
    });
    button_ = button;
    // refresh() uses errorText_ and button_ without a null check, so it can run only once both
    // exist.
    refresh();
}

QFuture<void> AccountAvatarCard::change() {
    if (busy_)
        return readyFuture();
    return AvatarCardSteps::change(QPointer<AccountAvatarCard>(this));
}

void AccountAvatarCard::setCloseButton(QWidget* button) {
    closeButton_ = button;
    refresh();
}

void AccountAvatarCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (guarded_)
        return;
    // The route is found through the widget's place in the window, so it is looked up on show and
    // not in the constructor. Without a route guarded_ stays false and the next show tries again.
    if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
        guarded_ = true;
        const QPointer<AccountAvatarCard> self(this);
        // The page may close only while no change runs; a card that is already gone does not hold
        // it.
        route->setPopGuard([self] { return !self || !self->busy_; }, [] {});
    }
}

void AccountAvatarCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of 0 during layout still gives a diameter of at least 1.
    picture_->setDiameter(std::max(1, width()));
}

void AccountAvatarCard::refresh() {
    errorText_->setText(error_.value_or(QString()));
    errorText_->setVisible(error_.has_value());
    button_->setEnabled(!busy_);
    button_->setText(busy_ ? QStringLiteral("変更中…") : QStringLiteral("写真を選んで変更"));
    if (closeButton_)
        closeButton_->setEnabled(!busy_);
    Q_EMIT changed();
}

QFuture<void> showAccountAvatar(QWidget* context, bool editImmediately) {
    if (editImmediately)
        return editAccountAvatar(context);
    auto promise = engine::startedPromise<void>();
    const QFuture<QVariant> shown = showNotesSettingsPage(context, [] {
        auto* card = new AccountAvatarCard;
        auto* close = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")));
        close->setObjectName(QStringLiteral("account-avatar-card-close"));
        const QPointer<AccountAvatarCard> held(card);
        series::SeriesGlassIconButtonOptions closeOptions;
        closeOptions.tooltip = QStringLiteral("画像を閉じる");
        closeOptions.onPressed = [held] {
            if (held && !held->busy())
                notesPopSheet(held);
        };
        close->setOptions(closeOptions);
        card->setCloseButton(close);
        GlassDialogOptions options;
        options.title = AccountAvatarCard::kTitle;
        options.content = card;
        options.leading = close;
        options.maxWidth = 380;
        options.actions = {card->changeButton()};
        auto* dialog = new GlassDialog(options);
        dialog->setObjectName(QStringLiteral("account-avatar-dialog"));
        return dialog;
    });
    // The page's result is ignored: the caller's wait ends however the card was closed.
    engine::whenDone(shown, [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
