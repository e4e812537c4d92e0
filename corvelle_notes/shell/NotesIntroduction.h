#pragma once

// The first-run introduction: one form sheet with three steps (welcome, an offer to log
// in, the choice of the writing hand) that the launch screen lays over the library at the
// first start. Outside preview it cannot be dismissed and ends only when the hand has been
// saved; then `onboardingComplete` is set and saved.
//
// The introduction lives in the shell; its last step (the writing-hand setup of the
// writing aids) and the login page (of the account screens) live in higher layers, so the
// application hands them in at start through the two set…() functions below (the hand
// setup through WritingHandSetup::install() of aids/WritingHandSetup.h).

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class NotesAppearance;

// What the hand setup is told when it is built.
struct WritingHandSetupOptions {
    // True in the introduction: no "キャンセル", and the sheet cannot be dismissed.
    bool firstLaunch = false;
    // True in the introduction: the card alone, without a dialog shell of its own.
    bool embedded = false;
    // The height of the card part above the setup (56 in the introduction).
    double extraOffset = 0;
    // The store it changes and saves; none: NotesAppearance::instance().
    NotesAppearance* appearance = nullptr;
    // Runs when the hand has been saved and the setup is still shown; none: the setup
    // closes its own route.
    std::function<void()> onSaved{};
};

// Builds the writing-hand setup for the options. Installed by the application at start.
using WritingHandSetupFactory = std::function<QWidget*(const WritingHandSetupOptions&)>;
void setWritingHandSetupFactory(WritingHandSetupFactory factory);
// The installed setup, or an empty placeholder when none is installed.
QWidget* makeWritingHandSetup(const WritingHandSetupOptions& options);

// Opens the login page (starting in registration mode when asked) and answers true when
// the user logged in or registered, false or nothing otherwise. Installed by the
// application; without one the answer is false.
using NotesLoginOpener = std::function<QFuture<std::optional<bool>>(QWidget* context, bool startInRegistration)>;
void setNotesIntroductionLogin(NotesLoginOpener opener);

// Opens the introduction. The future ends when the sheet has closed and, outside preview,
// the completion has been saved or has failed. The preview can be dismissed and saves
// nothing of its own. `appearance` is the preferences store (none: the process's).
QFuture<void> showNotesIntroduction(QWidget* context, bool preview = false, NotesAppearance* appearance = nullptr);

}  // namespace notes
