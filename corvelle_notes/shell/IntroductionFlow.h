#pragma once

// The pieces of the first-run introduction's card: the progress row, the text and the
// pages of the first two steps, and the flow that holds the three pages.

#include "shell/NotesIntroduction.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace series {
class DragRecognizer;
}

namespace notes {

class NotesActionButton;
class NotesAppearance;
class SeriesOnboardingArt;

// The texts of the introduction.
namespace introduction_text {
inline const QString kWelcomeTitle = QStringLiteral("ようこそ、Quillvaneへ。");
inline const QString kWelcomeSubtitle = QStringLiteral("あなたの学びを、一冊のノートから。");
inline const QString kStart = QStringLiteral("はじめる");
inline const QString kLoginTitle = QStringLiteral("ログインしませんか？");
inline const QString kLoginSubtitle = QStringLiteral("ノートの記録を、アカウントでつなげます。");
inline const QString kLogin = QStringLiteral("ログイン");
inline const QString kRegister = QStringLiteral("新しいアカウントを作成");
inline const QString kGuest = QStringLiteral("今はログインせずにはじめる");
inline const QString kProgressLabel = QStringLiteral("はじめの設定、3ステップ中");
inline const QString kCompletionFailed = QStringLiteral("初回設定を保存できませんでした。設定から確認できます。");
}  // namespace introduction_text

// The progress row: three bars 6 high, the current one 22 wide in the primary colour, the
// others 6 wide in the outline-variant colour, 3 apart on each side, centred. A change of
// step moves widths and colours over 260 ms (at once with reduced motion). Its accessible
// name is "はじめの設定、3ステップ中" followed by the step counted from 1.
class IntroductionProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kBarHeight = 6;
    static constexpr int kActiveWidth = 22;
    static constexpr int kIdleWidth = 6;
    static constexpr int kGap = 3;
    static constexpr int kAnimationMs = 260;

    explicit IntroductionProgress(QWidget* parent = nullptr);
    ~IntroductionProgress() override;

    int step() const { return step_; }
    void setStep(int step);
    // A bar's width and colour now.
    double barWidth(int index) const;
    QRgb barColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double activeness(int index) const;

    int step_ = 0;
    int from_ = 0;
    double t_ = 1;
    QVariantAnimation* animation_ = nullptr;
};

// Centred, wrapping text of the introduction: a title (the small headline style, weight
// 700) or a subtitle (the large body style, line height 1.6).
class IntroductionText : public QWidget {
    Q_OBJECT
public:
    enum class Role { Title, Subtitle };

    IntroductionText(Role role, const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    Role role() const { return role_; }

    // The font of a role at the context's text scale.
    static QFont font(const QWidget* context, Role role);
    // The height of the text laid out at a width.
    static double measure(const QWidget* context, Role role, const QString& text, double width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role role_;
    QString text_;
};

// The measured layout of the first two pages for a page area of W × H.
struct IntroductionPageLayout {
    double titleHeight = 0;        // T: the taller of the two titles
    double textBlockHeight = 0;    // B = 16 + T + the welcome subtitle
    double buttonBlockHeight = 0;  // K = 8 + the three buttons of the login page
    double freeHeight = 0;         // E
    double artHeight = 0;          // A: 220 on phones, else 285, at most E
    double artTop = 0;             // the illustration's top in the page area
    std::array<double, 3> buttonHeights{};  // "ログイン", "新しいアカウントを作成", "今はログインせずにはじめる"

    static constexpr double kPadding = 24;
    static constexpr double kTitleGap = 16;
    static constexpr double kButtonGap = 20;  // between the text and the buttons
    static constexpr double kArtGap = 12;
    static constexpr double kMinButtonHeight = 56;
    static constexpr double kPhoneArt = 220;
    static constexpr double kWideArt = 285;

    // Measured with the context's fonts and text scale; phone layout as the context's.
    static IntroductionPageLayout measure(const QWidget* context, QSizeF area);
};

// One page of the first two steps: room for the illustration, the title and subtitle
// centred (scrolling when short), and the buttons at the bottom.
class IntroductionPage : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> primary;
        std::function<void()> registration;  // the login page only
        std::function<void()> guest;         // the login page only
    };

    IntroductionPage(bool loginPage, Actions actions, QWidget* parent = nullptr);

    bool isLoginPage() const { return loginPage_; }
    void setBusy(bool busy);
    void setPageLayout(const IntroductionPageLayout& layout);

    NotesActionButton* primaryButton() const { return primary_; }
    NotesActionButton* registrationButton() const { return registration_; }
    NotesActionButton* guestButton() const { return guest_; }
    IntroductionText* title() const { return title_; }
    IntroductionText* subtitle() const { return subtitle_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    bool loginPage_;
    IntroductionPageLayout layout_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    IntroductionText* title_ = nullptr;
    IntroductionText* subtitle_ = nullptr;
    NotesActionButton* primary_ = nullptr;
    NotesActionButton* registration_ = nullptr;
    NotesActionButton* guest_ = nullptr;
};

// The flow: the progress row over a horizontal page view of the three pages (welcome,
// login offer, hand setup) with page-snapping swipes, and the shared illustration over the
// first two pages. `finished` runs when the hand setup has saved the hand.
class IntroductionFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageMs = 280;
    static constexpr int kTopGap = 12;
    static constexpr int kSideGap = 20;
    static constexpr int kHandSetupOffset = kTopGap + IntroductionProgress::kHeight;  // 56
    // A swipe released faster than this moves on to the next page in its direction.
    static constexpr double kFlingVelocity = 300;

    IntroductionFlow(NotesAppearance* appearance, std::function<void()> finished, QWidget* parent = nullptr);
    ~IntroductionFlow() override;

    int step() const { return step_; }
    bool busy() const { return busy_; }
    // The page view's position, 0 .. 2 (fractional while moving).
    double position() const { return position_; }

    // Moves to a step (animated unless motion is reduced); nothing while busy.
    void next(int step);
    // Opens the login page; nothing while busy.
    void logIn(bool registration);

    IntroductionProgress* progress() const { return progress_; }
    IntroductionPage* page(int index) const;
    QWidget* handSetup() const { return handSetup_; }
    QWidget* pageView() const { return viewport_; }
    SeriesOnboardingArt* art() const { return art_; }
    IntroductionPageLayout pageLayout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPosition(double position);
    void animateTo(double position);
    void jumpTo(int step);
    void setBusy(bool busy);
    void place();
    void placePages();

    NotesAppearance* appearance_;
    std::function<void()> finished_;
    int step_ = 0;
    bool busy_ = false;
    bool dragging_ = false;
    double position_ = 0;
    IntroductionPageLayout layout_;
    IntroductionProgress* progress_ = nullptr;
    QWidget* viewport_ = nullptr;
    IntroductionPage* welcome_ = nullptr;
    IntroductionPage* login_ = nullptr;
    QPointer<QWidget> handSetup_;
    SeriesOnboardingArt* art_ = nullptr;
    QVariantAnimation* pageAnimation_ = nullptr;
    series::DragRecognizer* drag_ = nullptr;
};

}  // namespace notes
