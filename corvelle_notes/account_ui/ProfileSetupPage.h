#pragma once

// The first-time profile form of a signed-in account: a picture, a handle, a display name,
// a grade, a phone number and, while the invitation campaign runs, an invite code; then
// the study-goal section and "はじめる", which sends the form and closes the page with true
// once the service returns a complete profile. "別のアカウントでログイン" signs out and
// closes it with false. In preview (the experiments screen) nothing is sent and the page
// may be left; otherwise the back action does not close it.

#include "account/NotesProfileApi.h"

#include <QByteArray>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace notes {

class AppTimer;
class CampaignAvailability;
class MatchingProfilePage;
class NotesAccountSelect;

class ProfileSetupPage : public QWidget {
    Q_OBJECT
public:
    enum class Field { Handle, DisplayName, Phone, InviteCode };

    static constexpr qint64 kMessageMs = 4000;
    static constexpr qsizetype kMaxPictureBytes = 3'145'728;
    // Files larger than this are not read at all.
    static constexpr qint64 kMaxPictureFileBytes = 64LL * 1024 * 1024;
    static constexpr int kMaxHandle = 30;
    static constexpr int kMaxDisplayName = 50;
    static constexpr int kMaxPhone = 24;
    static constexpr int kInviteLength = 12;

    static inline const QString kPictureTooLarge = QStringLiteral("画像サイズは3MB以下にしてください。");
    static inline const QString kPictureFailure = QStringLiteral("画像を選択できませんでした。");
    static inline const QString kSaveFailure = QStringLiteral("プロフィールを保存できませんでした。");

    ProfileSetupPage(bool preview, NotesProfileSession profileSession, QWidget* parent = nullptr);
    ~ProfileSetupPage() override;

    // --- The rules ---
    static const QStringList& grades();
    // The first failing rule's message for a field's text, or none.
    static std::optional<QString> handleError(const QString& text);
    static std::optional<QString> displayNameError(const QString& text);
    static std::optional<QString> phoneError(const QString& text);
    static std::optional<QString> inviteCodeError(const QString& text);
    static bool isEmojiCodePoint(char32_t codePoint);
    // User-perceived characters (grapheme clusters).
    static int graphemeCount(const QString& text);
    // The input filters: what a field keeps of an edited text.
    static QString filterHandle(const QString& text);
    static QString filterDisplayName(const QString& text);
    static QString filterInviteCode(const QString& text);

    // --- State ---
    bool preview() const { return preview_; }
    bool busy() const { return busy_; }
    bool campaignActive() const { return campaignActive_; }
    const std::optional<QString>& grade() const { return grade_; }
    void setGrade(std::optional<QString> grade);
    const std::optional<QByteArray>& picture() const { return picture_; }
    const std::optional<QString>& pictureMime() const { return pictureMime_; }
    // The message of the banner on screen, if any.
    const std::optional<QString>& message() const { return message_; }
    // The message shown under a field after the last validation, if any.
    std::optional<QString> fieldError(Field field) const;

    QLineEdit* handleField() const { return handle_; }
    QLineEdit* displayNameField() const { return displayName_; }
    QLineEdit* phoneField() const { return phone_; }
    // Present only while the campaign is active.
    QLineEdit* inviteCodeField() const { return invite_; }
    NotesAccountSelect* gradeSelect() const { return gradeSelect_; }
    MatchingProfilePage* goals() const { return goals_; }
    CampaignAvailability* campaign() const { return campaign_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // --- Actions ---
    // Validates every field; true when all pass.
    bool validate();
    QFuture<void> submit();
    QFuture<void> selectAvatar();
    // Takes the cropped picture: at most kMaxPictureBytes, else the message and the
    // previous picture stays.
    void acceptPicture(const QByteArray& png);
    void useAnotherAccount();
    void showMessage(const QString& message);
    void hideMessage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend struct ProfileSetupSteps;
    void build();
    void refresh();
    void placeBanner();
    QWidget* labelled(const QString& label, bool required, QWidget* field, QLabel** error);
    QWidget* textField(QLineEdit*& edit, const QString& hint, QWidget* prefix);

    bool preview_;
    NotesProfileSession session_;
    bool busy_ = false;
    bool campaignActive_ = false;
    bool guarded_ = false;
    std::optional<QString> grade_;
    std::optional<QByteArray> picture_;
    std::optional<QString> pictureMime_;
    std::optional<QString> message_;
    std::unique_ptr<AppTimer> messageTimer_;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QAbstractButton* avatar_ = nullptr;
    QLineEdit* handle_ = nullptr;
    QLineEdit* displayName_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPointer<QLineEdit> invite_;
    QLabel* handleError_ = nullptr;
    QLabel* displayNameError_ = nullptr;
    QLabel* phoneError_ = nullptr;
    QPointer<QLabel> inviteError_;
    NotesAccountSelect* gradeSelect_ = nullptr;
    CampaignAvailability* campaign_ = nullptr;
    MatchingProfilePage* goals_ = nullptr;
    QAbstractButton* start_ = nullptr;
    QAbstractButton* another_ = nullptr;
    QPointer<QWidget> banner_;
};

// Shows the page in the authentication sheet (dismissible only in preview); ends with
// true (completed), false (another account) or nothing.
QFuture<std::optional<bool>> showProfileSetup(QWidget* context, bool preview,
                                              NotesProfileSession session = NotesProfileSession());

// Makes the page the profile step of every login.
void installProfileSetupStep();

}  // namespace notes
