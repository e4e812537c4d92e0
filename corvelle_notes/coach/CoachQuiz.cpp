/*
 * Lists the check questions with an answer field each and, once a question is revealed, its model
 * answer and two marks. All state lives in members keyed by the question's index in the full list,
 * and rebuild() throws the rows away and makes them anew from it. The public actions change that
 * state and call rebuild(); the two marks then call report() to hand both lists to the owner.
 * Typed answers survive because rebuild() copies them from the old fields into inputs_ before
 * deleting anything.
 */
#include "coach/CoachQuiz.h"

#include "coach/CoachAnswerText.h"
#include "coach/CoachTextField.h"
#include "shell/NotesActionButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace notes {

namespace {

// The replay glyph: an open circle with an arrow head.
NotesActionButton::IconPainter replayIcon() {
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc runs from 90° through 300° to 30°, leaving a 60° gap, and the arrow head sits at its
    // start, at the top, pointing left.
    return NotesActionButton::paintedIcon([](QPainter& painter, const QColor& color) {
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawArc(QRectF(3, 3, 12, 12), 90 * 16, 300 * 16);
        const QPointF head[] = {{9, 0.8}, {9, 5.2}, {5.6, 3}};
        painter.setBrush(color);
        painter.drawPolygon(head, 3);
    });
}

void removeFrom(QList<int>& list, int value) { list.removeAll(value); }

}  // namespace

CoachQuiz::CoachQuiz(QList<StudyCoachQuestion> questions, QList<int> wrong, QList<int> correct, Result onResult,
                     QWidget* parent)
    : QWidget(parent), questions_(std::move(questions)), onResult_(std::move(onResult)) {
    // Marks outside the list or given twice are left out.
    for (const int i : wrong)
        if (i >= 0 && i < questions_.size() && !wrong_.contains(i))
            wrong_.append(i);
    // A question marked both ways counts as wrong, so the two lists never share an index. With
    // three questions, wrong {2, 2, 9} and correct {2, 0} become {2} and {0}.
    for (const int i : correct)
        if (i >= 0 && i < questions_.size() && !correct_.contains(i) && !wrong_.contains(i))
            correct_.append(i);
    // One entry per question, listed or not; rebuild() indexes it by question, so it must be sized
    // first.
    inputs_ = QList<QString>(questions_.size());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(10);
    rebuild();
}

QString CoachQuiz::replayLabel() const {
    // Tested before the empty list, so the way back stays on screen even after the last wrong
    // question was solved in the narrowed list.
    if (retryWrong_)
        return kBackToAll;
    if (wrong_.isEmpty())
        return QString();
    return QStringLiteral("間違えた") + QString::number(wrong_.size()) + QStringLiteral("問だけ解き直す");
}

QList<int> CoachQuiz::listed() const {
    QList<int> indices;
    for (int i = 0; i < questions_.size(); ++i)
        if (!retryWrong_ || wrong_.contains(i))
            indices.append(i);
    return indices;
}

// The position in fields_ is not the question's index when the list is narrowed, so the index is
// read from the property set in rebuild().
QPlainTextEdit* CoachQuiz::field(int index) const {
    for (QPlainTextEdit* edit : fields_)
        if (edit->property("questionIndex").toInt() == index)
            return edit;
    return nullptr;
}

// Starts a fresh attempt in either direction: answers are hidden and typed text is dropped, while
// the marks stay.
void CoachQuiz::toggleRetry() {
    retryWrong_ = !retryWrong_;
    revealed_.clear();
    // The fields must be emptied as well as inputs_, because rebuild() first copies their text
    // back and would restore the old answers.
    for (QPlainTextEdit* edit : fields_)
        edit->clear();
    for (QString& input : inputs_)
        input.clear();
    rebuild();
}

// Revealing changes no mark, so nothing is reported.
void CoachQuiz::reveal(int index) {
    if (index < 0 || index >= questions_.size())
        return;
    revealed_.insert(index);
    rebuild();
}

// Moves the question from wrong_ to correct_. In the narrowed list its row therefore disappears at
// the rebuild.
void CoachQuiz::markSolved(int index) {
    if (index < 0 || index >= questions_.size())
        return;
    if (!correct_.contains(index))
        correct_.append(index);
    removeFrom(wrong_, index);
    // Needed even when the mark was already set: the click has toggled the checkable chip, and the
    // new chip takes its state from the lists again.
    rebuild();
    report();
}

void CoachQuiz::markReview(int index) {
    if (index < 0 || index >= questions_.size())
        return;
    if (!wrong_.contains(index))
        wrong_.append(index);
    removeFrom(correct_, index);
    rebuild();
    // Comes last, when the lists and the rows already agree.
    report();
}

void CoachQuiz::report() {
    if (onResult_)
        onResult_(wrong_, correct_);
}

void CoachQuiz::rebuild() {
    // Must run before the rows are deleted, as the fields are their children and the typed text
    // would go with them.
    for (QPlainTextEdit* edit : fields_)
        inputs_[edit->property("questionIndex").toInt()] = edit->toPlainText();
    // Emptied together with the rows, or field() would return deleted widgets.
    fields_.clear();
    // Rebuilding deletes the button that was pressed, so presses act a turn later.
    for (QWidget* row : rows_)
        delete row;
    rows_.clear();

    const QString replay = replayLabel();
    if (!replay.isEmpty()) {
        auto* button = new NotesActionButton(NotesActionButton::Kind::Text, replay, this);
        button->setObjectName(QStringLiteral("coach-quiz-replay"));
        button->setLeadingIcon(replayIcon());
        // With this as the context object, a queued call is dropped if the quiz is destroyed
        // before its turn.
        connect(button, &QAbstractButton::clicked, this,
                [this] { QMetaObject::invokeMethod(this, [this] { toggleRetry(); }, Qt::QueuedConnection); });
        column_->addWidget(button, 0, Qt::AlignLeft);
        rows_.append(button);
    }
    // i stays the index in the full list, so with wrong_ {1, 3} the narrowed headings are numbered
    // 2 and 4.
    for (const int i : listed()) {
        const StudyCoachQuestion& question = questions_[i];
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("coach-quiz-question-%1").arg(i));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // A formula in the question reads as its plain rewrite in the heading.
        auto* heading = new QLabel(QStringLiteral("問") + QString::number(i + 1) + QStringLiteral(" · ") + coachPlainText(question.question), row);
        heading->setObjectName(QStringLiteral("coach-quiz-heading"));
        heading->setWordWrap(true);
        QFont f = heading->font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        heading->setFont(f);
        column->addWidget(heading);
        auto* edit = new CoachTextField(row);
        edit->setPlaceholderText(kAnswerHint);
        edit->setProperty("questionIndex", i);
        edit->setPlainText(inputs_[i]);
        // The field may grow from one line to four, plus 16 px: with a line spacing of 18, from 34
        // to 88.
        const int line = edit->fontMetrics().lineSpacing();
        edit->setMinimumHeight(line + 16);
        edit->setMaximumHeight(4 * line + 16);
        column->addWidget(edit);
        fields_.append(edit);
        if (!revealed_.contains(i)) {
            auto* check = new NotesActionButton(NotesActionButton::Kind::Text, kCheck, row);
            check->setObjectName(QStringLiteral("coach-quiz-check"));
            connect(check, &QAbstractButton::clicked, this,
                    [this, i] { QMetaObject::invokeMethod(this, [this, i] { reveal(i); }, Qt::QueuedConnection); });
            column->addWidget(check, 0, Qt::AlignLeft);
        } else {
            column->addWidget(new CoachAnswerText(question.answer + QStringLiteral("\n") + question.explanation, false, row));
            auto* chips = new QHBoxLayout();
            chips->setSpacing(8);
            // Both chips take their look from the lists, and as these share no index at most one
            // chip is filled.
            const bool solved = correct_.contains(i);
            const bool review = wrong_.contains(i);
            auto* solvedChip = new NotesActionButton(solved ? NotesActionButton::Kind::Filled
                                                            : NotesActionButton::Kind::Outlined,
                                                     kSolved, row);
            solvedChip->setObjectName(QStringLiteral("coach-quiz-solved"));
            solvedChip->setCheckable(true);
            solvedChip->setChecked(solved);
            solvedChip->setFullyRounded(true);
            solvedChip->setMinimumButtonHeight(32);
            auto* reviewChip = new NotesActionButton(review ? NotesActionButton::Kind::Filled
                                                            : NotesActionButton::Kind::Outlined,
                                                     kReview, row);
            reviewChip->setObjectName(QStringLiteral("coach-quiz-review"));
            reviewChip->setCheckable(true);
            reviewChip->setChecked(review);
            reviewChip->setFullyRounded(true);
            reviewChip->setMinimumButtonHeight(32);
            connect(solvedChip, &QAbstractButton::clicked, this,
                    [this, i] { QMetaObject::invokeMethod(this, [this, i] { markSolved(i); }, Qt::QueuedConnection); });
            connect(reviewChip, &QAbstractButton::clicked, this,
                    [this, i] { QMetaObject::invokeMethod(this, [this, i] { markReview(i); }, Qt::QueuedConnection); });
            chips->addWidget(solvedChip);
            chips->addWidget(reviewChip);
            chips->addStretch(1);
            column->addLayout(chips);
        }
        column_->addWidget(row);
        rows_.append(row);
    }
}

}  // namespace notes
