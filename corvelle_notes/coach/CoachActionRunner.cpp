/*
 * Runs the actions of one answer and keeps their state. run() marks the index as running,
 * announces the change and calls the executor. The completion handler stores a sentence, clears
 * the mark and announces again.
 */
#include "coach/CoachActionRunner.h"

#include "engine/AsyncTask.h"
#include "coach/CoachActions.h"
#include "model/FormatError.h"

namespace notes {

CoachActionRunner::CoachActionRunner(QList<boost::json::object> actions, CoachActions* executor,
                                     std::optional<QString> studyDay, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), executor_(executor), studyDay_(std::move(studyDay)) {}

bool CoachActionRunner::enabled(int index) const { return !running_ && !done_.contains(index); }

void CoachActionRunner::run(int index) {
    if (running_ || done_.contains(index) || index < 0 || index >= actions_.size() || !executor_)
        return;
    running_ = index;
    resultText_.reset();
    Q_EMIT changed();
    const QFuture<QString> executing = executor_->execute(actions_[index], studyDay_);
    engine::whenDone(executing, QPointer<CoachActionRunner>(this), [this, index](QFuture<QString> done) {
        try {
            // takeResult comes before the insert, so an action whose result throws stays out of
            // done_ and its button can be pressed again.
            resultText_ = takeResult(done);
            done_.insert(index);
        } catch (const FormatError& error) {
            resultText_ = error.message();
        } catch (...) {
            resultText_ = QStringLiteral("実行結果を確認できませんでした。Corvelleの内容を確認してください。");
        }
        running_.reset();
        Q_EMIT changed();
    });
}

}  // namespace notes
