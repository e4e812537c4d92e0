/*
 * Turns a CoachSource into a JSON object and back, reading each field through requiredText(), so
 * one bad field throws and no half-filled source comes out.
 */
#include "coach/CoachSource.h"

#include "account/ServiceJson.h"
#include "model/FormatError.h"

namespace notes {

namespace {

QString requiredText(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = servicejson::find(object, key);
    // A missing key and a value of another type, such as null or a number, end in the same error,
    // while an empty text passes, as the text field may be empty.
    if (!value || !value->is_string())
        throw FormatError(QStringLiteral("CoachSource: \"%1\" is not a text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return servicejson::text(value->as_string());
}

}  // namespace

boost::json::object CoachSource::toJson() const {
    boost::json::object object;
    object["noteId"] = servicejson::string(noteId);
    object["pageId"] = servicejson::string(pageId);
    object["label"] = servicejson::string(label);
    object["text"] = servicejson::string(text);
    return object;
}

CoachSource CoachSource::fromJson(const boost::json::object& object) {
    return CoachSource{
        .noteId = requiredText(object, "noteId"),
        .pageId = requiredText(object, "pageId"),
        .label = requiredText(object, "label"),
        .text = requiredText(object, "text"),
    };
}

}  // namespace notes
