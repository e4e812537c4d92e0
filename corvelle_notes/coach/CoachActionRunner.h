#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace notes {

class CoachActions;

// The state of the action cards of one answer: which action runs (one at a time), which
// were applied, and the last sentence. Lives as long as the cards are shown; results that
// arrive after it is gone are dropped.
class CoachActionRunner : public QObject {
    Q_OBJECT
public:
    CoachActionRunner(QList<boost::json::object> actions, CoachActions* executor,
                      std::optional<QString> studyDay, QObject* parent = nullptr);

    const QList<boost::json::object>& actions() const { return actions_; }
    const std::optional<int>& running() const { return running_; }
    const QSet<int>& done() const { return done_; }
    const std::optional<QString>& resultText() const { return resultText_; }

    // Whether the button of action `index` can be pressed: nothing runs and it is not
    // applied.
    bool enabled(int index) const;

    // Presses the button of action `index`: ignored while an action runs, when it is
    // applied, or for an index out of range.
    void run(int index);

Q_SIGNALS:
    void changed();

private:
    QList<boost::json::object> actions_;
    QPointer<CoachActions> executor_;
    std::optional<QString> studyDay_;
    std::optional<int> running_;
    QSet<int> done_;
    std::optional<QString> resultText_;
};

}  // namespace notes
