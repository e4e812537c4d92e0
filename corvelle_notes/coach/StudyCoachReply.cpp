/*
 * Converts between the coach's answer text and StudyCoachReply. Parsing strips code fences, tries
 * to read a JSON object, sets figure answers apart, and then reads the known fields. A field of
 * the wrong type throws WrongType, which parse catches to fall back to the unmodified content, so
 * a reply is never half filled. Writing goes through toJson, which also carries the actions that
 * parsing leaves empty.
 */
#include "coach/StudyCoachReply.h"

#include "account/ServiceJson.h"

#include <QRegularExpression>

#include <optional>

namespace notes {

namespace {

// Thrown inside the reader when a value has another type than the answer format allows.
struct WrongType {};

// The member, or nullptr when it is absent or null.
const boost::json::value* present(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = servicejson::find(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Separates three cases: absent or null gives nullopt, a string gives its text even when empty,
// and another type throws WrongType and so discards the whole structured reading.
std::optional<QString> optionalText(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw WrongType{};
    return servicejson::text(value->as_string());
}

QString withoutFences(const QString& content) {
    static const QRegularExpression leadingFence(QStringLiteral("^```(?:json)?\\s*"));
    static const QRegularExpression trailingFence(QStringLiteral("\\s*```\\z"));
    static const QRegularExpression leadingJsonLine(QStringLiteral("^json\\s*\\n"));
    // Trimming first lets the patterns anchor at the very start and end of the text.
    QString text = content.trimmed();
    // The order matters, since each pattern runs on what the previous one left. From "``` json"
    // and a newline, the first removes the fence and the space, and the last can then remove the
    // bare "json" line.
    for (const QRegularExpression* pattern : {&leadingFence, &trailingFence, &leadingJsonLine}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (match.hasMatch())
            text.remove(match.capturedStart(), match.capturedLength());
    }
    return text;
}

StudyCoachReply read(const boost::json::object& answer) {
    StudyCoachReply reply;
    if (const boost::json::value* questions = present(answer, "questions")) {
        if (!questions->is_array())
            throw WrongType{};
        const boost::json::array& entries = questions->as_array();
        // The limit applies to entries looked at, not entries kept: if the first of six is
        // malformed, the reader takes at most four and never reaches the sixth.
        for (std::size_t i = 0; i < entries.size() && i < 5; ++i) {
            if (!entries[i].is_object())
                continue;
            const boost::json::object& entry = entries[i].as_object();
            const boost::json::value* question = servicejson::find(entry, "question");
            const boost::json::value* answerText = servicejson::find(entry, "answer");
            // An entry lacking a string question or answer is skipped on its own, whereas a
            // non-string explanation throws and affects the whole reply.
            if (!question || !question->is_string() || !answerText || !answerText->is_string())
                continue;
            const QString questionText = servicejson::text(question->as_string());
            // Trimming is only for this test; the question is stored with its original spacing.
            if (questionText.trimmed().isEmpty())
                continue;
            reply.questions.append({questionText, servicejson::text(answerText->as_string()),
                                    optionalText(entry, "explanation").value_or(QString())});
        }
    }
    // The "answer" key is a fallback for a missing or null "text". An empty "text" string counts
    // as present, so "answer" isn't consulted then.
    if (std::optional<QString> text = optionalText(answer, "text"))
        reply.text = *text;
    else
        reply.text = optionalText(answer, "answer").value_or(QString());
    if (const boost::json::value* citations = present(answer, "citations")) {
        if (!citations->is_array())
            throw WrongType{};
        for (const boost::json::value& entry : citations->as_array()) {
            // Other citations are dropped without failing, so ["P1","P2","P1"] becomes just
            // ["P1"].
            if (entry.is_string() && entry.as_string() == "P1" && !reply.citations.contains(QStringLiteral("P1")))
                reply.citations.append(QStringLiteral("P1"));
        }
    }
    return reply;
}

boost::json::array jsonList(const QList<boost::json::object>& objects) {
    boost::json::array array;
    for (const boost::json::object& object : objects)
        array.emplace_back(object);
    return array;
}

}  // namespace

boost::json::object StudyCoachReply::toJson() const {
    boost::json::object object;
    // The first three keys are written even when empty, so a consumer can rely on their presence.
    object["text"] = servicejson::string(text);
    boost::json::array citationList;
    for (const QString& citation : citations)
        citationList.emplace_back(servicejson::string(citation));
    object["citations"] = std::move(citationList);
    boost::json::array questionList;
    for (const StudyCoachQuestion& item : questions) {
        boost::json::object entry;
        entry["question"] = servicejson::string(item.question);
        entry["answer"] = servicejson::string(item.answer);
        entry["explanation"] = servicejson::string(item.explanation);
        questionList.emplace_back(std::move(entry));
    }
    object["questions"] = std::move(questionList);
    if (!actions.isEmpty())
        object["actions"] = jsonList(actions);
    return object;
}

StudyCoachReply StudyCoachReply::parse(const QString& content) {
    // Prepared before any cleaning, so both fallbacks return the content with its fences and
    // spacing intact.
    StudyCoachReply raw;
    raw.text = content;
    const QString cleaned = withoutFences(content);
    const std::optional<boost::json::object> answer = servicejson::parseObject(cleaned);
    if (!answer)
        return raw;
    const boost::json::value* items = servicejson::find(*answer, "items");
    const boost::json::value* scene = servicejson::find(*answer, "scene");
    const boost::json::value* drawing = servicejson::find(*answer, "drawing");
    // Must come before read, which would keep only the known fields and lose the figure data. The
    // types are checked too, so an "items" that is null still goes through the ordinary reading.
    if ((items && items->is_array()) || (scene && scene->is_object()) || (drawing && drawing->is_object())) {
        StudyCoachReply figure;
        figure.text = cleaned;
        return figure;
    }
    try {
        return read(*answer);
    } catch (const WrongType&) {
        return raw;
    }
}

}  // namespace notes
