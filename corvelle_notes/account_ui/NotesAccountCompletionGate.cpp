/*
 * Decides when the child may show and when the profile sheet must come up. The constructor starts
 * one refresh, which stores the fetched profile or signs out, then ends the loading state and
 * calls checkCompletion. That check, also run on each account change, waits a frame and hands over
 * to present, which opens the sheet and checks again once it has closed. Two flags prevent
 * overlap: the gate's own sheetShown_ and the login flow flag in NotesAccount, which outlives the
 * gate and so must be cleared on every way out.
 */
#include "account_ui/NotesAccountCompletionGate.h"

#include "account/AuthException.h"
#include "account/NotesAccount.h"
#include "account/NotesProfileApi.h"
#include "account_ui/AccountKit.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/ProfileSetupPage.h"
#include "design/GroupedSettingsStyle.h"
#include "engine/AsyncTask.h"
#include "shell/NextFrame.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace notes {

namespace {

// The plain page with a centred progress ring.
class GateSpinner : public QWidget {
public:
    explicit GateSpinner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("account-gate-spinner"));
        timer_ = new QTimer(this);
        timer_->setInterval(40);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 18) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_->start(); }
    void hideEvent(QHideEvent*) override { timer_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(settingsCanvas(this)));
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(AppPalette::of(this).accent()), 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        // drawArc counts in sixteenths of a degree and anticlockwise, so the negated angle turns
        // the ring clockwise; the span of 270 degrees leaves a quarter open.
        painter.drawArc(QRectF(c.x() - 18, c.y() - 18, 36, 36), -angle_ * 16, 270 * 16);
    }

private:
    QTimer* timer_;
    int angle_ = 0;
};

bool storedProfileComplete() {
    const std::optional<boost::json::object>& profile = NotesAccount::profile();
    return profile && notesProfileComplete(&*profile);
}

}  // namespace

struct CompletionGateSteps {
    static engine::AsyncTask<void> refresh(NotesAccountCompletionGate* gate) {
        // Kept for comparison after the fetch: if the user has signed out or switched account
        // meanwhile, the reply belongs to the former account and is neither stored nor allowed to
        // sign the new one out.
        const std::optional<QString> token = NotesAccount::token();
        if (token && !NotesAccount::loginFlowActive()) {
            const NotesProfileApi api(token);
            const QFuture<boost::json::object> fetching = api.fetchProfile();
            // co_await is not allowed inside a catch handler, so the error is copied out and the
            // logout runs after the try block.
            std::optional<AuthException> failure;
            try {
                const boost::json::object profile = co_await fetching;
                if (NotesAccount::token() == token) {
                    boost::json::object update;
                    update["profile"] = profile;
                    const QFuture<void> storing = NotesAccount::remember(update);
                    co_await storing;
                }
            } catch (const AuthException& error) {
                failure = error;
            } catch (...) {
            }
            // Only a 401 or an unverified address ends the session. After other failures, such as
            // a lost connection, the account stays signed in and the profile already stored
            // decides.
            if (failure && NotesAccount::token() == token &&
                (failure->status() == 401 || failure->code() == QStringLiteral("email_not_verified"))) {
                const QFuture<void> leaving = NotesAccount::logout();
                try {
                    co_await leaving;
                } catch (...) {
                }
            }
        }
        gate->setLoading(false);
        gate->checkCompletion();
    }

    static engine::AsyncTask<void> present(NotesAccountCompletionGate* gate) {
        // Tested again because a frame has passed since checkCompletion; when two checks were
        // queued, the second finds the sheet already up and ends here.
        if (gate->sheetShown_ || NotesAccount::loginFlowActive() || !NotesAccount::needsProfileSetup())
            co_return;
        gate->sheetShown_ = true;
        NotesAccount::setLoginFlowActive(true);
        // Cleared however the steps end, also when the gate goes away while they wait.
        struct Release {
            QPointer<NotesAccountCompletionGate> gate;
            ~Release() {
                // Both flags must be down before checkCompletion, which would otherwise return
                // early. If the profile is still incomplete, that call brings the sheet up again.
                NotesAccount::setLoginFlowActive(false);
                if (gate) {
                    gate->sheetShown_ = false;
                    gate->checkCompletion();
                }
            }
        } release{gate};
        try {
            const QFuture<std::optional<bool>> shown =
                showProfileSetup(gate, false, NotesProfileSession(NotesProfileApi(NotesAccount::token())));
            const std::optional<bool> result = co_await shown;
            if (result != true && !NotesAccount::token()) {
                // The user chose another account: the login screen, with its own flag.
                NotesAccount::setLoginFlowActive(false);
                const QFuture<std::optional<bool>> login = showNotesLogin(gate);
                co_await login;
            }
        } catch (...) {
        }
    }
};

NotesAccountCompletionGate::NotesAccountCompletionGate(QWidget* child, QWidget* parent) : ChildWrapper(child, parent) {
    setObjectName(QStringLiteral("account-completion-gate"));
    spinner_ = new GateSpinner(this);
    spinner_->hide();
    connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, [this] { checkCompletion(); });
    // The ring is shown only for a signed-in account without a complete stored profile; with a
    // complete one the child stays visible while the refresh runs.
    setLoading(NotesAccount::token().has_value() && !storedProfileComplete());
    refreshed_ = CompletionGateSteps::refresh(this);
}

NotesAccountCompletionGate::~NotesAccountCompletionGate() = default;

void NotesAccountCompletionGate::setLoading(bool loading) {
    loading_ = loading;
    spinner_->setGeometry(rect());
    spinner_->setVisible(loading);
    if (loading)
        spinner_->raise();
    if (child())
        child()->setVisible(!loading);
}

void NotesAccountCompletionGate::checkCompletion() {
    if (loading_ || sheetShown_ || NotesAccount::loginFlowActive())
        return;
    if (!NotesAccount::needsProfileSetup())
        return;
    const QPointer<NotesAccountCompletionGate> self(this);
    afterNextFrame(this, [self] {
        if (self)
            startDetached(CompletionGateSteps::present(self).future());
    });
}

void NotesAccountCompletionGate::resizeEvent(QResizeEvent* event) {
    ChildWrapper::resizeEvent(event);
    spinner_->setGeometry(rect());
}

}  // namespace notes
