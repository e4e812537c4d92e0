#pragma once

// Stands between the launch screen and the library. At creation it refreshes the signed-in
// account's profile from the service (signing the account out when the service no longer
// accepts it), and whenever the signed-in account's stored profile is not complete it
// presents the profile setup page in the authentication sheet, which cannot be dismissed,
// until the profile is complete or the user chooses another account (then the login
// screen follows). It shows its child, the library, at all other times; a progress
// indicator while the first refresh decides.

#include "shell/ChildWrapper.h"

#include <QFuture>

namespace notes {

class NotesAccountCompletionGate : public ChildWrapper {
    Q_OBJECT
public:
    explicit NotesAccountCompletionGate(QWidget* child, QWidget* parent = nullptr);
    ~NotesAccountCompletionGate() override;

    bool loading() const { return loading_; }
    bool sheetShown() const { return sheetShown_; }
    // Ends when the first refresh has ended.
    QFuture<void> refreshed() const { return refreshed_; }
    QWidget* spinner() const { return spinner_; }

    // Shows the sheet (after the current frame) when the stored profile needs it.
    void checkCompletion();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct CompletionGateSteps;
    void setLoading(bool loading);

    bool loading_ = false;
    bool sheetShown_ = false;
    QFuture<void> refreshed_;
    QWidget* spinner_ = nullptr;
};

}  // namespace notes
