#pragma once

// The card under a quiz answer of the study coach: each check question with a field for
// the learner's own answer, "答え合わせ" to reveal the model answer, and the marks
// "できた" and "要復習"; with questions marked for review, a button narrows the list to
// them. Every mark is reported; the written answers are never stored.

#include "coach/StudyCoachReply.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QVBoxLayout;

namespace notes {

class CoachQuiz : public QWidget {
    Q_OBJECT
public:
    inline static const QString kBackToAll = QStringLiteral("すべての問題に戻る");
    inline static const QString kCheck = QStringLiteral("答え合わせ");
    inline static const QString kSolved = QStringLiteral("できた");
    inline static const QString kReview = QStringLiteral("要復習");
    inline static const QString kAnswerHint = QStringLiteral("自分の解答");

    using Result = std::function<void(const QList<int>& wrong, const QList<int>& correct)>;

    CoachQuiz(QList<StudyCoachQuestion> questions, QList<int> wrong, QList<int> correct, Result onResult,
              QWidget* parent = nullptr);

    const QList<int>& wrong() const { return wrong_; }
    const QList<int>& correct() const { return correct_; }
    const QSet<int>& revealed() const { return revealed_; }
    bool retryWrong() const { return retryWrong_; }
    // The replay button's label, empty when it is not shown.
    QString replayLabel() const;
    // The questions listed now, by index into the full list.
    QList<int> listed() const;
    // The answer field of a question (null when it is not listed).
    QPlainTextEdit* field(int index) const;

    void toggleRetry();
    void reveal(int index);
    void markSolved(int index);
    void markReview(int index);

private:
    void rebuild();
    void report();

    QList<StudyCoachQuestion> questions_;
    QList<int> wrong_;
    QList<int> correct_;
    QSet<int> revealed_;
    bool retryWrong_ = false;
    QList<QString> inputs_;
    Result onResult_;
    QVBoxLayout* column_;
    QList<QWidget*> rows_;
    QList<QPlainTextEdit*> fields_;
};

}  // namespace notes
