#pragma once

// The Sagebloom chat: the conversation of the signed-in account with the coach service,
// or the guest conversation kept on this device, with the composer below it.

#include "coach/CoachPanelSheet.h"
#include "coach/CoachPhotos.h"
#include "coach/ConfirmAiSharing.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json/object.hpp>

#include "engine/Futures.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QImage;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace notes {

class CoachActions;
class CorvelleSession;
class DmComposer;
class GuestCoach;
class LocalStore;
class ServiceHttpClient;

// What the panel is given by the one who opens it.
struct NotesCoachPanelSteps {
    // The close button's action; without it the button pops the route around the panel.
    std::function<void()> onClose;
    // Given by a floating card that hosts the panel and draws its background: called with
    // each pan update of the header strip (the pointer's global position and the delta).
    std::function<void(QPointF, QPointF)> onMove;
    // Whether a typed question asks for a math figure.
    std::function<bool(const QString&)> isFigureRequest;
    // The title of the figure described by an answer, or none when it describes none.
    std::function<std::optional<QString>(const QString&)> parseFigure;
    // Makes a figure for a request; true when one was added. Without it a figure request
    // asks the user to open a note.
    std::function<QFuture<bool>(QString)> onDrawFigure;
    // Previews and adds the figure of an answer (the answer's content).
    std::function<void(const QString&)> onAddFigure;
};

class NotesCoachPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 30'000;
    static constexpr int kHistoryLimit = 24;
    static constexpr int kHeaderHeight = 72;
    static constexpr int kMaxLengthSignedIn = 3000;
    static constexpr int kMaxLengthGuest = 2000;

    inline static const QString kLoading = QStringLiteral("会話を読み込んでいます…");
    inline static const QString kThinking = QStringLiteral("Sagebloomが考えています…");
    inline static const QString kLoadFailed = QStringLiteral("通信できません。Sagebloomの利用には接続が必要です。");
    inline static const QString kSendFailed =
        QStringLiteral("応答を確認できませんでした。再送する前に更新して履歴を確認してください。");
    inline static const QString kOpenANote = QStringLiteral("ノートを開いて図を作成してください。");
    inline static const QString kMenuTitle = QStringLiteral("メッセージの操作");
    inline static const QString kReportTitle = QStringLiteral("Sagebloomの回答を報告");
    inline static const QString kGuestReportNote =
        QStringLiteral("選択した回答と報告理由だけをCorvelleへ送信します。他の会話は送信しません。");
    inline static const QString kReactionFailed = QStringLiteral("リアクションを保存できませんでした。");
    inline static const QString kReported = QStringLiteral("回答を報告しました。確認と改善に活用します。");
    inline static const QString kReportFailed =
        QStringLiteral("報告を送信できませんでした。接続を確認して再試行してください。");
    inline static const QString kFigureWithPhotos = QStringLiteral(
        "図の作成はノートのページを資料にします。添付写真を外すか、ノートに追加してから依頼してください。");
    static const QStringList& suggestions();

    explicit NotesCoachPanel(NotesCoachPanelSteps steps = {}, QWidget* parent = nullptr);
    ~NotesCoachPanel() override;

    // The owner fixed at creation: the signed-in account's public id, or none (guest).
    const std::optional<QString>& owner() const { return owner_; }
    bool guest() const { return !owner_; }
    bool sameAccount() const;

    // For tests and the gallery: other consent steps, another store for the guest file.
    void setAiSharingSteps(AiSharingSteps steps);
    void setGuestStore(std::shared_ptr<LocalStore> store);

    // Loads the conversation (the older page when `older`).
    QFuture<void> refresh(bool older = false);
    // Sends the composer's text as a question, or as a figure request when `drawing`.
    QFuture<void> send(bool drawing = false);
    void merge(const QList<boost::json::value>& incoming);
    // Closes the panel: stops the poll, closes the HTTP client; later replies are dropped.
    void close();

    // State, for views and tests.
    const QList<boost::json::object>& messages() const { return messages_; }
    const std::optional<boost::json::object>& status() const { return status_; }
    bool loading() const { return loading_; }
    bool sending() const { return sending_; }
    bool historyHasMore() const { return historyHasMore_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    DmComposer* composer() const { return composer_; }
    // The texts of the conversation's status lines shown now (loading, thinking).
    QStringList statusLines() const;
    bool welcomeShown() const;
    // The row views by key ("coach-message-" and the id).
    QWidget* row(const QString& key) const;
    QStringList rowKeys() const;
    // How many row views were made since creation (rows are kept by id and content).
    int rowsBuilt() const { return rowsBuilt_; }
    void setReplyTo(std::optional<boost::json::object> message);
    // Puts a suggestion into the composer (sends nothing).
    void suggest(const QString& text);
    // Rebuilds the view from the state.
    void rebuild();
    // The poll's tick (skipped unless the account is still the owner).
    void pollTick();

    // A sheet inside the panel, answering the value it was finished with (nothing when
    // dismissed). One at a time: a request while one is open gets that sheet's value.
    QFuture<std::optional<QString>> showPanelSheet(const QString& title, const CoachPanelSheet::Builder& builder);
    CoachPanelSheet* panelSheet() const { return sheet_; }
    // Attaches photos to the next question through the file dialog (the camera has no
    // source on this platform and says so).
    QFuture<void> pickPhoto(bool camera = false);
    // Whether photos may be attached now: a signed-in panel may. A guest is shown the
    // login-required dialog (and the chat's close action runs when somebody signed in
    // there); the answer is then false, as it is while another check runs.
    QFuture<bool> imageAccess();
    bool checkingImageAccess() const { return checkingImageAccess_; }
    const CoachPhotoDraft& photos() const { return draft_; }
    // Attaches one photo's bytes as a pick would (throws the FormatError to show).
    void attachPhoto(const QByteArray& bytes);
    bool preparingPhotos() const { return preparingPhotos_; }
    void removePhoto(int index);
    QWidget* photoStrip() const { return strip_; }

    // The load of a sent photo's bytes, kept by message id across rebuilds (a new one
    // when `again`), as a subscription of its own.
    QFuture<QByteArray> sentPhoto(const QString& messageId, bool again = false);

    // A message's menu (a long press or a right click on its bubble): reactions, reply,
    // copy and, for an answer, report.
    QFuture<void> messageMenu(boost::json::object message);
    // The report sheet of an answer, then the report.
    QFuture<void> reportAnswer(boost::json::object message);

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct NotesCoachPanelFlow;
    friend struct CoachMessageMenuFlow;
    friend struct CoachPhotoFlow;

    GuestCoach& guestCoach();
    void setError(std::optional<QString> text);
    QWidget* makeRow(const boost::json::object& message);
    void updateComposer();
    void scrollToNewest();
    void studyHistoryChanged();
    QString rowKey(const boost::json::object& message) const;
    // Where `message` is in the conversation now (by id, else by content), or -1.
    qsizetype indexOfMessage(const boost::json::object& message) const;

    NotesCoachPanelSteps steps_;
    std::optional<QString> owner_;
    bool shown_ = true;
    ServiceHttpClient* http_;
    std::unique_ptr<CorvelleSession> session_;
    GuestCoach* guest_ = nullptr;
    std::shared_ptr<LocalStore> guestStore_;
    std::optional<AiSharingSteps> sharingSteps_;

    QList<boost::json::object> messages_;
    std::optional<boost::json::object> status_;
    std::optional<boost::json::object> replyTo_;
    bool historyHasMore_ = false;
    bool loading_ = false;
    bool sending_ = false;
    bool confirmingConsent_ = false;
    bool checkingImageAccess_ = false;
    std::optional<QString> errorText_;

    QTimer* poll_ = nullptr;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    QLabel* loadingLine_;
    QWidget* welcome_;
    QWidget* olderButton_;
    QLabel* thinkingLine_;
    QLabel* error_;
    QWidget* drawButton_ = nullptr;
    DmComposer* composer_;
    QWidget* header_;
    QHash<QString, QWidget*> rows_;  // by key and content
    QStringList rowOrder_;
    int rowsBuilt_ = 0;
    QPointer<CoachPanelSheet> sheet_;
    CoachActions* coachActions_ = nullptr;
    CoachPhotoDraft draft_;
    QList<QImage> thumbnails_;
    bool preparingPhotos_ = false;
    QWidget* strip_ = nullptr;
    std::map<QString, engine::SharedWait<QByteArray>> sentPhotos_;
    void rebuildStrip();
};

}  // namespace notes
