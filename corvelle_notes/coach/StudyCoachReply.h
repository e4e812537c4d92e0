#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>

namespace notes {

// One quiz item of a coach answer.
struct StudyCoachQuestion {
    QString question;
    QString answer;
    QString explanation;

    bool operator==(const StudyCoachQuestion&) const = default;
};

// One parsed answer of the study coach.
struct StudyCoachReply {
    // The answer as shown (markdown-lite and TeX); empty when the answer carried none.
    QString text;
    // Only "P1", at most once.
    QStringList citations;
    // At most five.
    QList<StudyCoachQuestion> questions;
    // The action proposals of the answer.
    QList<boost::json::object> actions;

    // {"text", "citations", "questions"} and "actions" only when there are actions.
    boost::json::object toJson() const;

    // Reads an answer's content. Never fails: content that is not a JSON object, or whose
    // fields have other types, comes back as text exactly as received; a math figure
    // answer comes back as its JSON text without fences. Actions stay empty.
    static StudyCoachReply parse(const QString& content);
};

}  // namespace notes
