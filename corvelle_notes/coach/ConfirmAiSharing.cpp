/*
 * Runs the consent check as one coroutine, confirm(), with up to three awaited steps: the stored
 * permission is read, the dialog is asked when there is none, and a yes is written back. The owner
 * is read once at the start and compared again before each later step and before a true result,
 * since the account can change while a step is pending. An exception from an awaited step becomes
 * false instead of reaching the caller.
 */
#include "coach/ConfirmAiSharing.h"

#include "engine/AsyncTask.h"
#include "coach/AiSharingPermission.h"

namespace notes {

namespace {

constexpr int kSnackBarMs = 4000;

// Both parameters are taken by value, so the coroutine's frame keeps them alive across its
// suspensions.
AsyncTask<bool> confirm(AiSharingSteps steps, AiSharingDialogContent content) {
    // A step the caller left out: the view counts as shown, nobody agrees, no snack bar.
    if (!steps.shown)
        steps.shown = [] { return true; };
    if (!steps.ask)
        steps.ask = [](const AiSharingDialogContent&) { return readyFuture(false); };
    if (!steps.snackBar)
        steps.snackBar = [](const QString&, int) {};
    AiSharingPermission* permission = steps.permission ? steps.permission : AiSharingPermission::instance();
    const QString owner = AiSharingPermission::currentOwner();
    const auto stillCurrent = [owner] { return AiSharingPermission::currentOwner() == owner; };

    bool allowed = false;
    bool failed = false;
    try {
        const QFuture<bool> checking = permission->allowed(owner);
        allowed = co_await checking;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (steps.shown())
            steps.snackBar(QStringLiteral("アカウントのAI同意を確認できませんでした。通信状態とログインを確認して再試行してください。"),
                           kSnackBarMs);
        co_return false;
    }
    // With a stored consent no dialog opens, and shown() is not asked: only a change of owner
    // turns this into false.
    if (allowed)
        co_return stillCurrent();
    if (!steps.shown() || !stillCurrent())
        co_return false;

    bool agreed = false;
    try {
        const QFuture<bool> asking = steps.ask(content);
        agreed = co_await asking;
    } catch (...) {
        agreed = false;
    }
    // Checked before storing: if A agreed but B is signed in by now, nothing is written for
    // either.
    if (!agreed || !steps.shown() || !stillCurrent())
        co_return false;

    try {
        const QFuture<void> storing = permission->allow(owner);
        co_await storing;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (steps.shown())
            steps.snackBar(QStringLiteral("AI送信の同意を保存できませんでした。もう一度お試しください。"), kSnackBarMs);
        co_return false;
    }
    // The owner may have changed during the write; A's consent then stays stored, but this request
    // is refused.
    co_return stillCurrent();
}

}  // namespace

QStringList AiSharingDialogContent::lines() const {
    QStringList lines;
    lines << QStringLiteral("送信先：Corvelleのサーバーを経由して、外部AIサービスのOpenAIに送信します。端末内だけでの処理ではありません。");
    lines << QStringLiteral("送信する内容");
    lines << QStringLiteral("質問文と回答に必要な会話履歴") +
            (account ? QStringLiteral("（過去の添付画像を含む場合があります）、学習記録・教材情報、アカウントを区別する識別子")
                     : QString()) +
            QStringLiteral("。");
    lines << QStringLiteral("この同意は、Sagebloomの文字での質問・写真での質問・ノートからの質問に共通で適用されます。画像・ノート本文は、自分で添付・範囲指定して送信した場合に送られます。");
    lines << QStringLiteral("対象データ：質問文、会話履歴（過去の添付画像を含む場合があります）、写真、ノート画像・本文・ページ名、質問設定。ログイン時は学習記録・教材情報とアカウントを区別する識別子も含みます。");
    // Images take precedence over notebook text: 2 images with notebook set give the preview line,
    // 0 images with notebook the text line, and 0 without it neither.
    if (imageCount > 0) {
        if (notebook)
            lines << QStringLiteral("表示中のプレビュー画像（ノートの選択範囲またはページ）") + QString::number(imageCount) +
                    QStringLiteral("枚と、ページ名・質問の設定。画像内の手書き・写真・文字も送信されます。");
        else
            lines << QStringLiteral("添付した写真") + QString::number(imageCount) +
                    QStringLiteral("枚。写真に写った文字や個人情報も送信されます。");
    } else if (notebook) {
        lines << QStringLiteral("確認したノートの本文・ページ名と、質問の設定。");
    }
    lines << (account ? QStringLiteral("質問・添付画像と回答はCorvelleの会話履歴に保存され、同じアカウントで共有されます。送信したくない内容は、戻って削除・変更してください。")
                      : QStringLiteral("送信したくない内容は、戻って削除・変更してください。"));
    return lines;
}

QFuture<bool> confirmAiSharing(AiSharingSteps steps, int imageCount, bool account, bool notebook) {
    return confirm(std::move(steps), AiSharingDialogContent{imageCount, account, notebook});
}

}  // namespace notes
