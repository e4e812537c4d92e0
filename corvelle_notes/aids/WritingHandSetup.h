#pragma once

// The writing-hand setup: the user picks the left or the right hand; the choice is stored
// in `handedness`, the pen dock is mirrored when the hand changes sides, and the
// preferences are saved. Shown embedded as the first-run introduction's last step and as
// a sheet of its own from the settings (chooseWritingHand).

#include "shell/NotesIntroduction.h"

#include <QFuture>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace notes {

class NotesActionButton;
class NotesAppearance;

// The clip of the hand artwork: the whole box except its top right corner, measured on
// the artwork square (the box's smaller side, centred).
struct HandArtworkClipper {
    static QPainterPath clip(QSizeF box);
};

// The artwork of the writing hand ("assets/icons/writing_hand_left.png") in a square as
// large as the smaller side, clipped, moved up by 13/627 of the side; mirrored for the
// right hand. Tinted with the on-surface colour in the dark theme. Decoration only.
class WritingHandIllustration : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAsset = "icons/writing_hand_left.png";
    static constexpr double kArtworkUnits = 627;
    static constexpr double kLift = 13;

    explicit WritingHandIllustration(bool left, QWidget* parent = nullptr);
    bool isLeft() const { return left_; }

    // Draws scaled about the box centre (the hand cards' selection scale).
    void setScale(double scale);
    double scale() const { return scale_; }

    // The artwork as read from the assets folder (read once per folder).
    static QImage artwork();
    // Paints the illustration into a box (what the widget draws).
    static void paint(QPainter& painter, QSizeF box, bool left, bool dark, QRgb tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool left_;
    double scale_ = 1;
};

// One hand card of the setup: the illustration over a row with a check mark (filled when
// chosen, an empty circle otherwise) and the label ("左利き" or "右利き", bold when chosen).
class WritingHandCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSelectedScale = 1.07;
    static constexpr double kOtherScale = 0.93;
    static constexpr int kScaleMs = 260;
    static constexpr int kRowGap = 16;
    static constexpr int kRowHeight = 24;

    WritingHandCard(const QString& hand, QWidget* parent = nullptr);
    ~WritingHandCard() override;

    QString hand() const { return hand_; }
    // none: nothing chosen yet.
    void setChoice(const std::optional<QString>& chosen);
    bool isChosen() const { return chosen_; }
    double illustrationScale() const;
    WritingHandIllustration* illustration() const { return illustration_; }
    // The illustration box's height for a card width.
    static int illustrationHeight(int cardWidth);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString hand_;
    bool chosen_ = false;
    WritingHandIllustration* illustration_;
    QWidget* scaleKey_;
    QVariantAnimation* scale_;
};

class WritingHandSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonHeight = 48;
    static constexpr int kPadding = 24;
    static constexpr int kCardGap = 16;
    inline static const QString kSaveFailed = QStringLiteral("保存できませんでした。もう一度お試しください。");

    explicit WritingHandSetup(WritingHandSetupOptions options, QWidget* parent = nullptr);
    ~WritingHandSetup() override;

    // Installs the setup as the introduction's last step (called by the application at start).
    static void install();

    std::optional<QString> selected() const { return selected_; }
    void select(const QString& hand);
    bool saving() const { return saving_; }
    QString errorText() const { return error_; }
    // Saves the selected hand (what "この向きではじめる" does).
    void confirm();

    // The vertical move of the content: ((84 on first launch, else 132) - c - 12) / 2 -
    // offset / 2 - (safe top - safe bottom) / 2, c being 64 when text scaled to 21 px
    // exceeds 22 px, else 52.
    static double contentShift(bool firstLaunch, double extraOffset, double textScale, double safeTop, double safeBottom);
    // Mirrors the pen dock of the store when the hand changes between left and not left.
    static void mirrorPenDock(NotesAppearance& store, const std::optional<QString>& previousHand,
                              const QString& newHand);

    QWidget* header() const { return header_; }
    NotesActionButton* confirmButton() const { return confirm_; }
    NotesActionButton* cancelButton() const { return cancel_; }
    WritingHandCard* card(const QString& hand) const;
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void place();

    WritingHandSetupOptions options_;
    NotesAppearance* store_;
    std::optional<QString> selected_;
    bool saving_ = false;
    QString error_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    WritingHandCard* left_ = nullptr;
    WritingHandCard* right_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    NotesActionButton* confirm_ = nullptr;
    NotesActionButton* cancel_ = nullptr;
};

// Opens the hand setup in a form sheet for the preferences store (none: the process's);
// with firstLaunch the sheet can neither be dismissed nor closed by the back action. Ends
// when the sheet closes.
QFuture<void> chooseWritingHand(QWidget* context, bool firstLaunch = false, NotesAppearance* appearance = nullptr);

}  // namespace notes
