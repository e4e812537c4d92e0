#pragma once

// The study coach: asks Sagebloom about a picture of the notebook (one lassoed region, or
// any page of the open notebook) in the chosen way of learning, shows the answers of the
// note's thread with their quizzes, action cards and the link to the cited page, and adds
// an answer to the page as a sticky note or a text box. The threads of each account are
// kept on this device (StudyCoachHistory). In preview mode nothing is sent or saved.

#include "coach/CoachLoginRequired.h"
#include "coach/CoachPage.h"
#include "coach/ConfirmAiSharing.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace notes {

class CoachActions;
class CoachCardList;
class CoachQuestionModePicker;
class GlassDialog;
class LocalStore;
class NotesActionButton;
class StudyCoachClient;
class StudyCoachHistory;

// What the learner chose in the paste sheet.
struct CoachPasteChoice {
    QString text;
    CoachPasteKind kind = CoachPasteKind::sticky;
};

struct StudyCoachPanelOptions {
    QList<CoachPage> pages;
    int initialPage = 0;
    bool preview = false;
    std::optional<QString> previewAnswer;
    std::function<void(const CoachSource&)> onOpenSource;
    // Adds the text to the note; fails when it could not be added.
    std::function<QFuture<void>(const QString&, const CoachSource&, CoachPasteKind)> onPaste;
    // Makes a math figure for a request about a page; true when one was added.
    std::function<QFuture<bool>(const QString&, const CoachPage&)> onDrawFigure;
    // Whether a question asks for a math figure.
    std::function<bool(const QString&)> isFigureRequest;
    // Closes the panel's sheet; without it the panel pops the route around it.
    std::function<void()> onClose;

    // Other steps for tests and the gallery: the consent, the history's store, the sheets.
    std::optional<AiSharingSteps> sharing;
    std::shared_ptr<LocalStore> store;
    std::function<QFuture<bool>(const boost::json::object& message)> answerSheet;
    std::function<QFuture<std::optional<CoachPasteChoice>>(const QString& text)> pasteSheet;
};

class StudyCoachPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 760;
    static constexpr int kQuestionLength = 180;
    static constexpr int kContextLength = 220;

    inline static const QString kTitle = QStringLiteral("Sagebloomに質問");
    inline static const QString kLoadFailed = QStringLiteral("会話を読み込めませんでした。内容を確認してもう一度開いてください。");
    inline static const QString kPageFailed = QStringLiteral("囲んだ範囲を表示できませんでした。もう一度囲んで開き直してください。");
    inline static const QString kOpenANote = QStringLiteral("ノートを開いて図を作成してください。");
    inline static const QString kImageNotReady = QStringLiteral("画像の準備ができていません。");
    inline static const QString kQuizWithoutQuestions =
        QStringLiteral("問題形式で取得できませんでした。もう一度「確認問題を作成」を押してください。");
    inline static const QString kSendFailed = QStringLiteral("回答を取得できませんでした。接続と利用状況を確認して再試行してください。");
    inline static const QString kNotSaved =
        QStringLiteral("回答は表示していますが会話を保存できませんでした。閉じる前に保存を再試行してください。");
    inline static const QString kMarksNotSaved = QStringLiteral("解答の記録を保存できませんでした。");
    inline static const QString kPasteFailed = QStringLiteral("ノートに保存できませんでした。再試行してください。");
    inline static const QString kAccountChanged = QStringLiteral("アカウントが変わりました。この画面を閉じて開き直してください。");
    inline static const QString kRetrySave = QStringLiteral("会話の保存を再試行");
    inline static const QString kRevealAnswer = QStringLiteral("解答を表示する");
    inline static const QString kAddToNote = QStringLiteral("ノートに追加");
    inline static const QString kRevealSentence = QStringLiteral("\n解答と解説を表示してください。");

    explicit StudyCoachPanel(StudyCoachPanelOptions options, QWidget* parent = nullptr);
    ~StudyCoachPanel() override;

    // The width of the source card while the conversation is empty and shows no error,
    // for the available height and width, the keyboard's height and the mode.
    static int sourceCardWidth(double height, double width, double keyboard, bool quiz);
    // The conversation's label of a mode, and the default question and send label.
    static QString modeLabel(const QString& mode);
    static QString defaultQuestion(const QString& mode);
    QString sendLabel() const;
    // The paste text of a message: a quiz's questions with answers and explanations, or the
    // answer in plain text.
    static QString pasteText(const boost::json::object& message);

    // The operations of the panel.
    QFuture<void> load();
    QFuture<void> send(bool revealAnswer = false);
    QFuture<void> changeSource(int index);
    QFuture<void> showAnswer(boost::json::object message);
    QFuture<void> paste(boost::json::object message);
    QFuture<void> retrySave();
    // Makes the thread current (the chooser's choice).
    void chooseThread(const QString& id);
    void setMode(const QString& mode);
    void setQuestionCount(int count);
    void setDifficulty(const QString& difficulty);
    // Marks of a quiz message were changed by its card.
    void quizResult(const QString& messageId, const QList<int>& wrong, const QList<int>& correct);
    // The close button: closes the panel unless busy.
    void requestClose();

    // State, for views and tests.
    const std::optional<QString>& owner() const { return owner_; }
    bool sameAccount() const;
    bool busy() const { return busy_; }
    const QString& mode() const { return mode_; }
    int hintStep() const { return hintStep_; }
    int pageIndex() const { return page_; }
    const CoachPage& current() const { return options_.pages[page_]; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QByteArray>& image() const { return image_; }
    const boost::json::object* thread() const;
    QList<boost::json::object> messages() const;
    StudyCoachHistory& history() { return *history_; }
    StudyCoachClient& client() { return *client_; }
    // The threads the chooser offers (empty when it is not shown).
    QList<boost::json::object> chooserThreads() const;
    QStringList chooserLabels() const;
    QPlainTextEdit* questionField() const { return field_; }
    NotesActionButton* sendButton() const { return sendButton_; }
    NotesActionButton* revealButton() const { return revealButton_; }
    NotesActionButton* retryButton() const { return retryButton_; }
    CoachQuestionModePicker* picker() const { return picker_; }
    QWidget* sourceCard() const { return sourceCard_; }
    // The card of a message (by id), or null.
    QWidget* messageCard(const QString& id) const;
    QWidget* quizCard(const QString& id) const;
    QWidget* actionCards(const QString& id) const;
    QWidget* citationChip(const QString& id) const;
    QStringList visibleLines() const;
    // How many message cards were made since creation (kept by id).
    int cardsBuilt() const { return cardsBuilt_; }

    // Rebuilds the view from the state.
    void rebuild();

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct StudyCoachPanelFlow;

    boost::json::object* threadRecord();
    void newThread();
    void setError(std::optional<QString> text);
    QWidget* makeCard(const boost::json::object& message);
    void updateControls();
    void close();

    StudyCoachPanelOptions options_;
    std::optional<QString> owner_;
    bool shown_ = true;
    StudyCoachClient* client_;
    CoachActions* coachActions_;
    std::unique_ptr<StudyCoachHistory> history_;
    int page_ = 0;
    QString threadId_;
    std::optional<boost::json::object> previewThread_;
    QString mode_ = QStringLiteral("ask");
    QString difficulty_ = QStringLiteral("標準");
    int questionCount_ = 3;
    int hintStep_ = 0;
    bool busy_ = true;
    bool consentOpen_ = false;
    std::optional<QByteArray> image_;
    std::optional<QString> error_;

    GlassDialog* dialog_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLabel* labelLine_ = nullptr;
    QWidget* chooserRow_ = nullptr;
    QWidget* sourceCard_ = nullptr;
    CoachCardList* cardsArea_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* accountLine_ = nullptr;
    QLabel* errorLine_ = nullptr;
    NotesActionButton* retryButton_ = nullptr;
    CoachQuestionModePicker* picker_ = nullptr;
    QWidget* quizRow_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    NotesActionButton* revealButton_ = nullptr;
    NotesActionButton* sendButton_ = nullptr;
    QHash<QString, QWidget*> cards_;  // by message id
    QString cardsThread_;
    QStringList cardOrder_;
    bool sourceCentred_ = false;
    int cardsBuilt_ = 0;
    QByteArray shownImage_;
    QWidget* pageSelect_ = nullptr;
    QWidget* countSelect_ = nullptr;
    QWidget* difficultySelect_ = nullptr;
    QWidget* picture_ = nullptr;
};

// Opens the study coach in a form sheet over the context and ends when it closes; signed
// out, the login-required dialog instead.
QFuture<void> showStudyCoach(QWidget* context, int initialPage,
                             std::function<QFuture<bool>(const QString&, const CoachPage&)> onDrawFigure,
                             std::function<void(const CoachSource&)> onOpenSource,
                             std::function<QFuture<void>(const QString&, const CoachSource&, CoachPasteKind)> onPaste,
                             QList<CoachPage> pages, std::function<bool(const QString&)> isFigureRequest = {});

// The answer sheet "Sagebloomの回答" of a message: true when "ノートに追加" closed it.
QFuture<bool> showStudyCoachAnswer(QWidget* context, const QString& text, bool busy);
// The paste sheet "ノートに追加", filled with the text; nothing when closed another way.
QFuture<std::optional<CoachPasteChoice>> showCoachPasteSheet(QWidget* context, const QString& text);
// The sheets' contents (for tests and the gallery); `finish` closes with the result.
QWidget* makeStudyCoachAnswerSheet(const QString& text, bool busy, std::function<void(bool)> finish);
QWidget* makeCoachPasteSheet(const QString& text, std::function<void(std::optional<CoachPasteChoice>)> finish);

}  // namespace notes
