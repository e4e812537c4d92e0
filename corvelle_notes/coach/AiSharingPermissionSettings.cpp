/*
 * Shows and changes the consent of one owner, fixed when the page is constructed. The coroutines
 * in AiSharingSettingsFlow set the page's flags around each call to the permission store and then
 * call rebuild, which replaces the whole content according to those flags and emits changed. A
 * serial number lets a late answer be recognised and dropped. Whether the owner is still the
 * current one is tested again when saving and when showing the state, so a consent isn't shown as
 * valid after a switch of account.
 */
#include "coach/AiSharingPermissionSettings.h"

#include "coach/AiSharingPermission.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/TopSnackBar.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "shell/LegalDocument.h"
#include "shell/LoadingSpinner.h"
#include "shell/NotesActionButton.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace notes {

namespace {

constexpr int kSnackMs = 4000;

void snack(QWidget* context, const QString& message) {
    TopSnackBar bar;
    bar.message = message;
    bar.durationMs = kSnackMs;
    showTopSnackBar(context, bar);
}

SettingsText* text(const QString& line, double size, int weight, bool muted, QWidget* parent,
                   Qt::Alignment alignment = Qt::AlignLeft) {
    return new SettingsText(line, size, weight, muted, alignment, parent);
}

}  // namespace

// A friend of the page, so that these static coroutines can work on its private flags.
struct AiSharingSettingsFlow {
    static AsyncTask<void> check(AiSharingPermissionSettings* page) {
        // Marks this check as the latest. If a first check takes 1 and a second takes 2 before the
        // first answers, the first finds 1 against 2 below and leaves without touching the page.
        const int serial = ++page->serial_;
        page->pending_ = true;
        page->failed_ = false;
        page->rebuild();
        // The outcome stays in locals until the serial has been compared, so an outdated check
        // can't alter the flags.
        bool answer = false;
        bool failed = false;
        try {
            const QFuture<bool> asking = page->permission_->allowed(page->owner_);
            answer = co_await asking;
        } catch (...) {
            // The reason is not kept: any error leads to the same failure view with its retry
            // button.
            failed = true;
        }
        if (serial != page->serial_)
            co_return;
        page->pending_ = false;
        page->failed_ = failed;
        page->answer_ = answer;
        page->rebuild();
    }

    // Agrees (`agree`) or withdraws for the page's owner while it is still the current one;
    // busy on the way, a failure said in a snack bar.
    static AsyncTask<void> change(AiSharingPermissionSettings* page, bool agree) {
        // One change at a time: a second press during a save is ignored, not queued.
        if (page->busy_)
            co_return;
        page->busy_ = true;
        // Rebuilding before the wait shows the progress caption and the disabled button while the
        // store works.
        page->rebuild();
        try {
            // If another account has signed in since the page opened, nothing is saved. The
            // rebuild at the end then shows the state as not agreed, because consented() makes the
            // same comparison.
            if (page->owner_ == AiSharingPermission::currentOwner()) {
                const QFuture<void> saving =
                    agree ? page->permission_->allow(page->owner_) : page->permission_->withdraw(page->owner_);
                co_await saving;
                // A finished withdrawal is taken over whoever is signed in now, since it can only
                // turn the answer to no. An agreement is taken over only if the owner is still the
                // current one.
                if (!agree || page->owner_ == AiSharingPermission::currentOwner()) {
                    ++page->serial_;
                    page->answer_ = agree;
                }
            }
        } catch (...) {
            // answer_ is left as it was, so after a failed withdrawal the page still shows the
            // consent and offers the button again.
            snack(page, agree ? AiSharingPermissionSettings::kAllowFailed : AiSharingPermissionSettings::kWithdrawFailed);
        }
        // Reached after success, failure and a changed owner alike, since the catch above swallows
        // the error; otherwise the buttons would stay disabled.
        page->busy_ = false;
        page->rebuild();
    }
};

AiSharingPermissionSettings::AiSharingPermissionSettings(QWidget* parent, AiSharingPermission* permission)
    : QWidget(parent),
      permission_(permission ? permission : AiSharingPermission::instance()),
      owner_(AiSharingPermission::currentOwner()) {
    setObjectName(QStringLiteral("settings-ai-consent-page"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Comes last because the rebuild inside check adds its content to column_ and the check itself
    // needs permission_ and owner_.
    check();
}

AiSharingPermissionSettings::~AiSharingPermissionSettings() = default;

bool AiSharingPermissionSettings::consented() const {
    // answer_ alone isn't enough: it keeps its earlier value while a new check is pending, and it
    // belongs to owner_, who may have signed out.
    return !pending_ && !failed_ && answer_ && owner_ == AiSharingPermission::currentOwner();
}

// Nobody waits for these futures; the outcome reaches the page through its flags, and errors from
// the store are caught inside the coroutines.
void AiSharingPermissionSettings::check() { engine::startDetached(QFuture<void>(AiSharingSettingsFlow::check(this))); }
void AiSharingPermissionSettings::accept() { engine::startDetached(QFuture<void>(AiSharingSettingsFlow::change(this, true))); }
void AiSharingPermissionSettings::withdraw() {
    engine::startDetached(QFuture<void>(AiSharingSettingsFlow::change(this, false)));
}

// Builds exactly one of three views: the spinner while pending, the failure with a retry, or the
// consent state with its button.
void AiSharingPermissionSettings::rebuild() {
    if (content_) {
        // Deletion is deferred because a rebuild can be set off by a button inside this very
        // widget. Hiding it takes it out of the layout's space at once, so old and new content
        // don't show together.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(12);
    column_->addWidget(content_);
    // Becomes null when the page is destroyed; the click handlers below test it before use.
    QPointer<AiSharingPermissionSettings> self(this);

    if (pending_) {
        auto* spinner = new LoadingSpinner(content_);
        spinner->setObjectName(QStringLiteral("settings-ai-consent-loading"));
        column->addSpacing(40);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (failed_) {
        column->addSpacing(24);
        column->addWidget(new series::SeriesGlyph(QStringLiteral("cloud_off_outlined"), 40, std::nullopt, content_), 0,
                          Qt::AlignHCenter);
        column->addWidget(text(kCheckFailed, 17, 600, false, content_, Qt::AlignHCenter));
        column->addWidget(text(QStringLiteral("通信状態を確認して、もう一度お試しください。"), 14, 400, true, content_,
                               Qt::AlignHCenter));
        auto* retry = new NotesActionButton(NotesActionButton::Kind::Outlined, QStringLiteral("再試行"), content_);
        retry->setObjectName(QStringLiteral("settings-ai-consent-retry"));
        connect(retry, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->check();
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        // Taken once, so the mark, the texts and the button of one rebuild agree with each other.
        const bool agreed = consented();
        auto* mark = new series::SeriesGlyph(
            agreed ? QStringLiteral("verified_user_outlined") : QStringLiteral("privacy_tip_outlined"), 40, std::nullopt,
            content_);
        mark->setObjectName(agreed ? QStringLiteral("settings-ai-consent-shield") : QStringLiteral("settings-ai-consent-privacy"));
        column->addWidget(mark, 0, Qt::AlignHCenter);
        SettingsText* state = text(agreed ? QStringLiteral("同意済み") : QStringLiteral("未同意"), 20, 700, false, content_,
                                   Qt::AlignHCenter);
        state->setObjectName(QStringLiteral("settings-ai-consent-state"));
        column->addWidget(state);
        column->addWidget(text(QStringLiteral("質問や選んだ画像・ノートの内容は、Corvelleのサーバーを経由してOpenAIに送信します。"),
                               14, 400, false, content_));
        column->addWidget(text(agreed ? QStringLiteral("送信先やデータの扱いが変わった場合に再確認します。同意を取り消しても、送信済みの会話は削除されません。")
                                      : QStringLiteral("最初に質問を送る際に、送信内容とデータの扱いを確認できます。"),
                               13, 400, true, content_));
        // What is sent is listed only ahead of an agreement; with a consent in place the withdraw
        // button takes this part's place.
        if (!agreed) {
            column->addSpacing(4);
            column->addWidget(text(QStringLiteral("送信する内容"), 15, 700, false, content_));
            column->addWidget(text(QStringLiteral("質問文、回答に必要な会話履歴（過去の添付画像を含む場合があります）、自分で選んだ写真・ノート画像・本文・ページ名と質問設定。ログイン時は学習記録・教材情報とアカウント識別子も含みます。"),
                                   14, 400, false, content_));
            column->addWidget(text(QStringLiteral("質問・添付画像と回答はCorvelleの会話履歴に保存され、同じアカウントで共有されます。この同意は文字・写真・ノートからの質問に共通です。送信先やデータの扱いが変わった場合のみ再確認します。"),
                                   13, 400, true, content_));
            auto* privacy = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("プライバシーポリシー"), content_);
            privacy->setObjectName(QStringLiteral("settings-ai-consent-privacy-policy"));
            connect(privacy, &QAbstractButton::clicked, this, [self] {
                if (self)
                    engine::startDetached(showNotesSettingsPage(self, [] { return new LegalDocumentPage(LegalDocument::Privacy); }));
            });
            column->addWidget(privacy, 0, Qt::AlignLeft);
            auto* accept = new NotesActionButton(NotesActionButton::Kind::Filled,
                                                 busy_ ? QStringLiteral("保存中…") : QStringLiteral("内容を確認して同意する"),
                                                 content_);
            accept->setObjectName(QStringLiteral("settings-ai-consent-accept"));
            // The new button is created disabled during a save, which matches the busy_ test in
            // change.
            accept->setEnabled(!busy_);
            connect(accept, &QAbstractButton::clicked, this, [self] {
                if (self)
                    self->accept();
            });
            column->addWidget(accept);
        } else {
            auto* withdraw = new NotesActionButton(NotesActionButton::Kind::Outlined,
                                                   busy_ ? QStringLiteral("更新中…") : QStringLiteral("同意を取り消す"),
                                                   content_);
            withdraw->setObjectName(QStringLiteral("settings-ai-consent-withdraw"));
            withdraw->setEnabled(!busy_);
            connect(withdraw, &QAbstractButton::clicked, this, [self] {
                if (self)
                    self->withdraw();
            });
            column->addWidget(withdraw);
        }
    }
    // Emitted after every rebuild, so also for steps on the way such as a check or a save
    // starting. A listener has to read pending(), busy() and consented() to learn what changed.
    Q_EMIT changed();
}

}  // namespace notes
