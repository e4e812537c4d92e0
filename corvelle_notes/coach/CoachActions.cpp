/*
 * Reads action objects out of coach messages and turns them into posts to the study service or a
 * timer start. execute() enters executeTask, which requires a signed-in owner and fixes the dates,
 * then runAction, which picks one of four coroutines by the action's "type". Each coroutine checks
 * the model-written fields before its first request. After requests the signed-in account is
 * compared with the executor's owner, so a reply that arrives after an account switch is not
 * reported as a success. Refusals are thrown as FormatError with the sentence to show.
 */
#include "coach/CoachActions.h"

#include "engine/AsyncTask.h"
#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "coach/NotesStudy.h"
#include "coach/StudySteps.h"
#include "model/AppClock.h"
#include "model/FormatError.h"
#include "model/JsonRead.h"

#include <QRegularExpression>

#include <cmath>

namespace notes {

namespace {

const QString kStudyCycle = QStringLiteral("study-cycle.php");
const QString kAccountChanged = QStringLiteral("アカウントが変更されました。開き直してください。");

// Reading model-written values: a value of another type than its field's counts as absent.

// A member that is present and not null.
const boost::json::value* present(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = servicejson::find(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// A text field; empty when absent or not a text.
QString textField(const boost::json::object& object, std::string_view key) {
    return servicejson::textMember(object, key).value_or(QString());
}

// An id or other value taken "as text": texts as they are, numbers written out; empty
// when absent.
QString asText(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = present(object, key);
    // Objects and arrays are dropped here, so a nested value cannot pass an "is there an id" check
    // as text.
    if (!value || value->is_object() || value->is_array())
        return QString();
    return servicejson::memberAsText(object, key).value_or(QString());
}

// A numeric field; none when absent or not a number.
std::optional<double> numberField(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = present(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->to_number<double>();
}

// A value sent "as given", the empty text when absent.
boost::json::value givenOrEmpty(const boost::json::object& object, std::string_view key) {
    // The value keeps its JSON type: a numeric id is posted as a number, although checks and
    // comparisons read it through asText.
    const boost::json::value* value = present(object, key);
    return value ? *value : boost::json::value(boost::json::string());
}

// The map entries of a list field (none when it is absent or not a list).
QList<boost::json::object> mapEntries(const boost::json::object& object, std::string_view key) {
    QList<boost::json::object> entries;
    const boost::json::value* value = present(object, key);
    if (!value || !value->is_array())
        return entries;
    // Entries of another type are skipped without an error, so the result can be shorter than the
    // list; registerDeck compares its count with this shorter size.
    for (const boost::json::value& entry : value->as_array()) {
        if (entry.is_object())
            entries.append(entry.as_object());
    }
    return entries;
}

// Whole minutes times 60; none when the minutes are absent, not a number, or give no
// positive whole number of seconds (0.5 minutes are 0 seconds), or more than a JSON
// number holds exactly.
std::optional<qint64> plannedSeconds(const boost::json::object& item) {
    const std::optional<double> minutes = numberField(item, "minutes");
    if (!minutes || !std::isfinite(*minutes))
        return std::nullopt;
    // Truncation comes before the multiplication: 25.9 minutes become 25 * 60 = 1500 seconds, not
    // 1554.
    const double seconds = std::trunc(*minutes) * 60;
    // The upper bound also keeps the cast below within qint64; a value such as 1e300 would not
    // fit.
    if (!(seconds > 0) || seconds > 9007199254740992.0)
        return std::nullopt;
    return qint64(seconds);
}

// Whether a task's "planned_duration_seconds" (a number, or a text holding one) equals
// `seconds`.
bool sameSeconds(const boost::json::object& task, qint64 seconds) {
    const boost::json::value* value = present(task, "planned_duration_seconds");
    if (!value)
        return false;
    // Compared as doubles. `seconds` comes from plannedSeconds, so it is small enough to convert
    // exactly.
    if (value->is_number())
        return value->to_number<double>() == double(seconds);
    if (value->is_string()) {
        bool ok = false;
        // The whole trimmed text must be a number: " 1500 " and "1500.0" equal 1500, while "1500s"
        // leaves ok false.
        const double number = servicejson::text(value->as_string()).trimmed().toDouble(&ok);
        return ok && number == double(seconds);
    }
    return false;
}

// Throws when the account now signed in differs from the given owner. Coroutines call it after an
// await, because the account can change while they are suspended.
void checkOwner(const std::optional<QString>& owner) {
    if (NotesAccount::publicId() != owner)
        throw FormatError(kAccountChanged);
}

// Words a plan that was saved only in part: two confirmed items of five begin with "2/5件". The
// message of a FormatError is appended; an exception of another type adds nothing.
QString studyPlanFailure(int finished, int total, const std::exception_ptr& failure) {
    QString sentence = QStringLiteral("%1/%2件の登録を確認しました。Corvelleの計画を確認し、再試行してください。")
                           .arg(finished)
                           .arg(total);
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError& error) {
        sentence += error.message();
    } catch (...) {
    }
    return sentence;
}

// The action and the date are taken by value, as in the other coroutines here: a reference could
// dangle once the coroutine is suspended. Only the proposal's id and today's date are sent, so the
// plan's details in the action play no part.
AsyncTask<QString> applyProposal(CoachActions* executor, CorvelleSession* service, boost::json::object action,
                                 QString today) {
    if (asText(action, "proposal_id").isEmpty())
        throw FormatError(QStringLiteral("計画案を確認できませんでした。"));
    boost::json::object body;
    body["action"] = "apply_proposal";
    body["proposal_id"] = givenOrEmpty(action, "proposal_id");
    body["today"] = servicejson::string(today);
    const QFuture<boost::json::object> posting = service->post(kStudyCycle, body);
    co_await posting;
    checkOwner(executor->owner());
    co_return QStringLiteral("AIの計画をCorvelleに反映しました。");
}

// Registers a deck as a whole: each card is checked and copied first, then one request carries
// them all, so a deck with one bad card leads to no request.
AsyncTask<QString> registerDeck(CoachActions* executor, CorvelleSession* service, boost::json::object action,
                                QString today) {
    const boost::json::object* metadataMember = servicejson::objectMember(action, "metadata");
    // Missing metadata becomes an empty object, which passes both completeness tests. They refuse
    // only an explicit complete = false or a source_count that differs from the number of cards.
    const boost::json::object metadata = metadataMember ? *metadataMember : boost::json::object();
    const QList<boost::json::object> cards = mapEntries(action, "cards");
    const QString incomplete = QStringLiteral("単語帳の内容に不足があります。全件そろえてから登録してください。");
    const boost::json::value* complete = servicejson::find(metadata, "complete");
    if ((complete && complete->is_bool() && !complete->as_bool()) || cards.isEmpty())
        throw FormatError(incomplete);
    // Cards that were not objects are already gone here, so a source_count of 10 with nine usable
    // cards is refused.
    if (const std::optional<double> count = numberField(metadata, "source_count"); count && *count != double(cards.size()))
        throw FormatError(incomplete);
    boost::json::array cardList;
    for (const boost::json::object& card : cards) {
        // Numbers count as card text too: a front of 1868 is registered as "1868". A side that is
        // blank after trimming refuses the deck.
        const QString front = asText(card, "front").trimmed();
        const QString back = asText(card, "back").trimmed();
        if (front.isEmpty() || back.isEmpty())
            throw FormatError(incomplete);
        boost::json::object entry;
        entry["front"] = servicejson::string(front);
        entry["back"] = servicejson::string(back);
        cardList.emplace_back(std::move(entry));
    }
    // The name must be a text, so a numeric deck_name counts as missing, while a numeric
    // category_id is accepted.
    if (textField(action, "deck_name").trimmed().isEmpty() || asText(action, "category_id").isEmpty())
        throw FormatError(QStringLiteral("単語帳名・教科を確認してください。"));

    boost::json::object body;
    body["action"] = "create_flashcard_deck";
    body["today"] = servicejson::string(today);
    // The name was trimmed only for the check; it is sent with its spaces as given.
    body["deck_name"] = givenOrEmpty(action, "deck_name");
    body["category_id"] = givenOrEmpty(action, "category_id");
    body["subject"] = servicejson::string(textField(action, "category"));
    body["cards"] = std::move(cardList);
    const QFuture<boost::json::object> posting = service->post(kStudyCycle, body);
    co_await posting;
    checkOwner(executor->owner());
    co_return QStringLiteral("単語帳をCorvelleに登録しました。");
}

// Decides whether a task already in the plan stands for this item, which lets savePlan run again
// without posting it twice. Ids are compared as text, so 12 equals "12", and an absent material_id
// equals an empty one. The reason is part of the match, so the same item under another plan title
// counts as new.
bool taskMatches(const boost::json::object& task, const boost::json::object& item, const QString& reason,
                 const QString& planDate, qint64 seconds) {
    return textField(task, "reason") == reason && textField(task, "scheduled_date") == planDate &&
        asText(task, "category_id") == asText(item, "category_id") &&
        asText(task, "material_kind") == asText(item, "material_kind") &&
        asText(task, "material_id") == asText(item, "material_id") && sameSeconds(task, seconds);
}

// Saves a day's plan with one request per item, after reading the tasks the day already has. The
// requests are independent: when a later one fails, the earlier tasks stay saved and the error
// tells how many were confirmed. On a new attempt, items found in the returned plan are skipped.
AsyncTask<QString> savePlan(CoachActions* executor, CorvelleSession* service, boost::json::object action,
                            QString today, QString planDate) {
    const QList<boost::json::object> items = mapEntries(action, "items");
    // Holds one entry per item in the same order; the save loop reads both lists with one index.
    QList<qint64> seconds;
    // All items are checked before the first request, so a bad third item does not leave two tasks
    // saved.
    for (const boost::json::object& item : items) {
        const std::optional<qint64> itemSeconds = plannedSeconds(item);
        if (asText(item, "category_id").isEmpty() || !itemSeconds)
            throw FormatError(QStringLiteral("計画の教科・時間を確認してください。"));
        seconds.append(*itemSeconds);
    }
    if (items.isEmpty())
        throw FormatError(QStringLiteral("計画の教科・時間を確認してください。"));
    // The title is stored as each task's reason and compared by taskMatches. Changing the fallback
    // text would make tasks saved under the old one unrecognisable.
    QString reason = textField(action, "title").trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("今日の学習プラン");

    // The plan is asked for by planDate while "today" stays the device's date; the two differ when
    // the coach service reported another study day.
    boost::json::object planBody;
    planBody["action"] = "plan";
    planBody["plan_type"] = "daily";
    planBody["anchor_date"] = servicejson::string(planDate);
    planBody["today"] = servicejson::string(today);
    const QFuture<boost::json::object> planning = service->post(kStudyCycle, planBody);
    const boost::json::object plan = co_await planning;
    checkOwner(executor->owner());
    QList<boost::json::object> existing = mapEntries(plan, "tasks");

    // Lives outside the try block so that the failure sentence can use it. It grows only when a
    // pass ends, so it counts items confirmed by a reply or already found in the plan.
    int finished = 0;
    std::exception_ptr failure;
    try {
        for (; finished < items.size(); ++finished) {
            const boost::json::object& item = items[finished];
            bool found = false;
            for (qsizetype t = 0; t < existing.size(); ++t) {
                if (taskMatches(existing[t], item, reason, planDate, seconds[finished])) {
                    // A task is used up by the item it matches. Two identical items with one
                    // matching task give one match and one new request.
                    existing.removeAt(t);
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
            boost::json::object body;
            body["action"] = "save_task";
            body["today"] = servicejson::string(today);
            body["plan_type"] = "daily";
            body["anchor_date"] = servicejson::string(planDate);
            body["scheduled_date"] = servicejson::string(planDate);
            body["category_id"] = givenOrEmpty(item, "category_id");
            body["subject"] = servicejson::string(textField(item, "category"));
            body["material_kind"] = servicejson::string(textField(item, "material_kind"));
            body["material_id"] = givenOrEmpty(item, "material_id");
            body["material_name"] = servicejson::string(textField(item, "material"));
            body["reason"] = servicejson::string(reason);
            body["planned_duration_seconds"] = seconds[finished];
            body["priority"] = "normal";
            body["status"] = "pending";
            body["source"] = "ai";
            const QFuture<boost::json::object> saving = service->post(kStudyCycle, body);
            co_await saving;
            // Stops the loop before the next item is posted under another account.
            checkOwner(executor->owner());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Tested before the count is worded; otherwise the message thrown by checkOwner would be
        // appended to a sentence about confirmed tasks.
        if (NotesAccount::publicId() != executor->owner())
            throw FormatError(kAccountChanged);
        throw FormatError(studyPlanFailure(finished, int(items.size()), failure));
    }
    co_return QStringLiteral("今日の計画をCorvelleに反映しました。");
}

// Starts the timer through the study model instead of posting itself. The model is refreshed
// first, then asked about an unfinished timer, and asked again after the start.
AsyncTask<QString> startTimer(CoachActions* executor, NotesStudy* study, boost::json::object action) {
    const std::optional<double> minutesValue = numberField(action, "minutes");
    // Missing or non-finite minutes become 0 and fail the range test. Truncation comes first: 0.9
    // is refused, 25.7 starts 25 minutes, and 1440.5 counts as 1440, the longest allowed.
    const double minutes = minutesValue && std::isfinite(*minutesValue) ? std::trunc(*minutesValue) : 0;
    if (asText(action, "category_id").isEmpty() || minutes < 1 || minutes > 1440)
        throw FormatError(QStringLiteral("タイマーの教科・時間を確認してください。"));
    const QFuture<void> loading = study->load();
    co_await loading;
    const QFuture<void> polling = study->poll();
    co_await polling;
    checkOwner(executor->owner());
    // Asked only after load() and poll() have finished, so the answer rests on the refreshed
    // state.
    if (study->hasUnfinishedTimer())
        throw FormatError(QStringLiteral("計測中のタイマーを終了してから開始してください。"));

    boost::json::object category;
    category["id"] = givenOrEmpty(action, "category_id");
    category["name"] = servicejson::string(textField(action, "category"));
    // Stays empty without a material_id, even when the action names a material.
    std::optional<boost::json::object> material;
    if (!asText(action, "material_id").isEmpty()) {
        boost::json::object chosen;
        chosen["id"] = givenOrEmpty(action, "material_id");
        chosen["kind"] = servicejson::string(textField(action, "material_kind"));
        chosen["title"] = servicejson::string(textField(action, "material"));
        material = std::move(chosen);
    }
    const QFuture<void> starting = study->start(category, material, qint64(minutes) * 60);
    co_await starting;
    checkOwner(executor->owner());
    // A start() that ends without an exception is not enough; the model must now report a timer.
    if (!study->hasUnfinishedTimer())
        throw FormatError(QStringLiteral("タイマーを開始できませんでした。"));
    const QString status = study->statusMessage().value_or(QString());
    co_return status.isEmpty() ? QStringLiteral("このアプリでタイマーを開始しました。") : status;
}

// Maps the type to its coroutine. The types here and in label() must agree: one with a label but
// no branch would show a button that always ends in the error below.
AsyncTask<QString> runAction(CoachActions* executor, CorvelleSession* service, NotesStudy* study,
                             boost::json::object action, QString today, QString planDate) {
    const QString type = textField(action, "type");
    if (type == QLatin1String("plan_proposal")) {
        const QFuture<QString> running = applyProposal(executor, service, action, today);
        co_return co_await running;
    }
    if (type == QLatin1String("flashcard_deck")) {
        const QFuture<QString> running = registerDeck(executor, service, action, today);
        co_return co_await running;
    }
    if (type == QLatin1String("study_plan")) {
        const QFuture<QString> running = savePlan(executor, service, action, today, planDate);
        co_return co_await running;
    }
    if (type == QLatin1String("timer")) {
        const QFuture<QString> running = startTimer(executor, study, action);
        co_return co_await running;
    }
    throw FormatError(QStringLiteral("実行結果を確認できませんでした。Corvelleの内容を確認してください。"));
}

AsyncTask<QString> executeTask(CoachActions* executor, CorvelleSession* service, NotesStudy* study,
                               boost::json::object action, std::optional<QString> studyDay) {
    if (!executor->owner())
        throw FormatError(QStringLiteral("Corvelleにログインすると、この提案を実行できます。"));
    checkOwner(executor->owner());
    // Both dates are taken once, before the first request, so an action that runs past midnight
    // keeps the day it began with.
    const QString today = CoachActions::today();
    const QString planDate = CoachActions::planDate(studyDay);
    std::exception_ptr failure;
    QString sentence;
    try {
        const QFuture<QString> running = runAction(executor, service, study, action, today, planDate);
        sentence = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever failed while another account signed in is told as the account change.
        if (NotesAccount::publicId() != executor->owner())
            throw FormatError(kAccountChanged);
        // With the account unchanged the exception keeps its type, so the runner can show a
        // FormatError's own message and its general sentence for others.
        std::rethrow_exception(failure);
    }
    co_return sentence;
}

QList<boost::json::object> actionMaps(const boost::json::value& value) {
    QList<boost::json::object> actions;
    if (!value.is_array())
        return actions;
    for (const boost::json::value& entry : value.as_array()) {
        if (entry.is_object())
            actions.append(entry.as_object());
    }
    return actions;
}

}  // namespace

CoachActions::CoachActions(std::optional<QString> owner, CorvelleSession* service, NotesStudy* study, QObject* parent)
    : QObject(parent), owner_(std::move(owner)), service_(service), study_(study) {}

QList<boost::json::object> CoachActions::fromMessage(const boost::json::object& message) {
    // An empty list counts as an answer too: the text block is then not looked at.
    if (const boost::json::value* actions = servicejson::find(message, "actions"); actions && actions->is_array())
        return actionMaps(*actions);
    // The lazy group ends at the first closing tag, and the dot must match line breaks because the
    // JSON may span several lines.
    static const QRegularExpression block(QStringLiteral("\\[\\[CORVELLE_ACTIONS\\]\\](.*?)\\[\\[/CORVELLE_ACTIONS\\]\\]"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(textField(message, "content"));
    if (!match.hasMatch())
        return {};
    const QByteArray captured = match.captured(1).toUtf8();
    boost::system::error_code error;
    boost::json::value decoded =
        boost::json::parse(std::string_view(captured.constData(), size_t(captured.size())), error);
    if (error)
        return {};
    jsonfield::dropNonFinite(decoded);  // as every reply is read
    // The block may hold an object with an "actions" list or the bare list; other JSON yields no
    // actions.
    if (decoded.is_object()) {
        const boost::json::value* actions = decoded.as_object().if_contains("actions");
        return actions ? actionMaps(*actions) : QList<boost::json::object>();
    }
    return actionMaps(decoded);
}

QString CoachActions::label(const boost::json::object& action) {
    const QString type = textField(action, "type");
    if (type == QLatin1String("plan_proposal") || type == QLatin1String("study_plan"))
        return QStringLiteral("AIの計画を採用");
    if (type == QLatin1String("timer"))
        return QStringLiteral("タイマーをスタート");
    if (type == QLatin1String("flashcard_deck"))
        return QStringLiteral("単語帳に登録");
    return QString();
}

// The coroutine keeps raw pointers to this object, the session and the study model, so all three
// must live until the future finishes.
QFuture<QString> CoachActions::execute(boost::json::object action, std::optional<QString> studyDay) {
    return executeTask(this, service_, study_, std::move(action), std::move(studyDay));
}

QString CoachActions::today() { return StudySteps::studyDay(AppClock::current().nowMs(), 0); }

QString CoachActions::planDate(const std::optional<QString>& studyDay) {
    // The pattern must cover the whole text: "2025-01-05T00:00" falls back to today.
    static const QRegularExpression day(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (studyDay && day.match(*studyDay).hasMatch())
        return *studyDay;
    return today();
}

}  // namespace notes
