#pragma once

// The writing-hand setup: the user picks the left or the right hand; the choice is stored
// in `handedness`, the pen dock is mirrored when the hand changes sides, and the
// preferences are saved. Shown embedded as the introduction's last step and as a sheet of
// its own from the settings (chooseWritingHand).

#include "shell/NotesIntroduction.h"

#include <QFuture>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace notes {

class NotesAppearance;

// The clip of the hand artwork: the whole box except its top right corner, measured on
// the artwork square (the box's smaller side, centred).
struct HandArtworkClipper {
    static QPainterPath clip(QSizeF box);
};

// The artwork of the writing hand ("assets/icons/writing_hand_left.png"), in a square as
// large as the smaller side, clipped, moved up by 13/627 of the side; mirrored for the
// right hand. Tinted with the on-surface colour in the dark theme.
class WritingHandIllustration : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAssetPath = "icons/writing_hand_left.png";

    explicit WritingHandIllustration(bool left, QWidget* parent = nullptr);
    bool isLeft() const { return left_; }

    static QImage artwork();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool left_;
};

// One hand card: the illustration (scaled 1.07 when chosen, 0.93 when the other is) and
// the check row with the label.
class WritingHandCard;

class WritingHandSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScaleMs = 260;
    static constexpr int kButtonHeight = 48;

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

    // The vertical move of the content for the options, text scale and safe padding.
    static double contentShift(bool firstLaunch, double extraOffset, bool largeText, double safeTop, double safeBottom);
    // Mirrors the pen dock of the store when the hand changes between left and not left.
    static void mirrorPenDock(NotesAppearance& store, const std::optional<QString>& previousHand,
                              const QString& newHand);

    QAbstractButton* confirmButton() const { return confirm_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    WritingHandCard* card(const QString& hand) const;
    // The card's current illustration scale (animated).
    double cardScale(const QString& hand) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();

    WritingHandSetupOptions options_;
    NotesAppearance* store_;
    std::optional<QString> selected_;
    bool saving_ = false;
    QString error_;
    QWidget* card_ = nullptr;
    QWidget* content_ = nullptr;
    WritingHandCard* left_ = nullptr;
    WritingHandCard* right_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QAbstractButton* confirm_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
};

// Opens the hand setup in a form sheet for the preferences store; with firstLaunch the
// sheet can neither be dismissed nor closed by the back action. Ends when it closes.
QFuture<void> chooseWritingHand(QWidget* context, bool firstLaunch = false);

}  // namespace notes
