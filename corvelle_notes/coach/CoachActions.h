#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace notes {

class CorvelleSession;
class NotesStudy;

// Carries out the action proposals of coach answers for one account: adopting a plan
// proposal, saving a day's study plan and registering a flashcard deck through
// "study-cycle.php", and starting the study timer. One panel creates one when it opens.
class CoachActions : public QObject {
    Q_OBJECT
public:
    // `owner`: the public id signed in when the panel opened (none when signed out).
    // The session and the study model are not owned and outlive the executor.
    CoachActions(std::optional<QString> owner, CorvelleSession* service, NotesStudy* study,
                 QObject* parent = nullptr);

    const std::optional<QString>& owner() const { return owner_; }

    // The actions of a message: its "actions" when that is a list, else those of the first
    // action block of its "content". Map entries only; never fails.
    static QList<boost::json::object> fromMessage(const boost::json::object& message);
    // The card label of an action, empty for a kind without a card.
    static QString label(const boost::json::object& action);

    // Carries out one action; the success sentence, or a FormatError whose message is the
    // sentence to show. `studyDay` is the day the coach service reported, if any.
    QFuture<QString> execute(boost::json::object action, std::optional<QString> studyDay);

    // Today as the device's local date ("2025-01-05"), and the plan date: the study day
    // when it is four, two and two digits joined by "-", else today.
    static QString today();
    static QString planDate(const std::optional<QString>& studyDay);

private:
    std::optional<QString> owner_;
    CorvelleSession* service_;
    NotesStudy* study_;
};

}  // namespace notes
