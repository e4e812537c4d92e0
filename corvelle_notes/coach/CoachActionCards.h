#pragma once

// The action cards under a coach answer: one card per proposal that has a label (adopt a
// plan, register a flashcard deck, start the study timer), each with its title, a line
// per detail and a button that carries it out. One action runs at a time; an applied one
// reads "反映済み". The last result sentence stands under the last card.

#include <QList>
#include <QWidget>
#include <boost/json/object.hpp>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace notes {

class CoachActionRunner;
class CoachActions;

class CoachActionCards : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 16;
    inline static const QString kApplied = QStringLiteral("反映済み");

    CoachActionCards(QList<boost::json::object> actions, CoachActions* executor, std::optional<QString> studyDay,
                     QWidget* parent = nullptr);

    // Whether any action has a card (an answer of unknown kinds shows nothing).
    bool hasCards() const { return !buttons_.isEmpty(); }
    CoachActionRunner* runner() const { return runner_; }
    // The button of the action at `index` in the answer's list, or null when it has no card.
    QAbstractButton* button(int index) const;
    QString resultText() const;
    // The detail lines of an action, as its card shows them.
    static QStringList detailLines(const boost::json::object& action);

private:
    void refresh();

    CoachActionRunner* runner_;
    QList<std::pair<int, QAbstractButton*>> buttons_;
    QLabel* result_;
};

}  // namespace notes
