/*
 * Checks account settings on the device, then sends them to the service. Input that fails a check
 * gives a failed future at once, without a request. The two profile saves fetch the current
 * profile, post it back with the changed fields, and hand the profile from the reply to store_; an
 * error on the way ends the future and skips the remaining steps. The password and e-mail requests
 * store nothing. The tasks take their arguments by value, so they do not refer back to the editor
 * while they wait.
 */
#include "account_ui/NotesAccountSettingsEditor.h"

#include "account/AuthException.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "engine/AsyncTask.h"

#include <QRegularExpression>

namespace notes {

namespace {

const QString kProfile = QStringLiteral("profile.php");
const QString kSettings = QStringLiteral("settings.php");

// When memberAsText gives nothing for the key, empty text is sent in its place.
boost::json::value fetchedText(const boost::json::object& profile, std::string_view key) {
    return servicejson::string(servicejson::memberAsText(profile, key).value_or(QString()));
}

AsyncTask<void> postSettings(NotesProfileApi api, boost::json::object body) {
    const QFuture<boost::json::object> posting = api.request(kSettings, body);
    co_await posting;
}

AsyncTask<void> saveProfileTask(NotesProfileApi api, NotesAccountSettingsEditor::Store store, QString name,
                                QString handle) {
    // Fetched anew for each save, so phone, grade and bio go out as the service holds them now,
    // not from an older stored copy.
    const QFuture<boost::json::object> fetching = api.fetchProfile();
    const boost::json::object current = co_await fetching;
    boost::json::object body;
    body["action"] = "save";
    body["handle"] = servicejson::string(handle);
    body["display_name"] = servicejson::string(name);
    body["phone"] = fetchedText(current, "phone");
    body["grade"] = fetchedText(current, "grade");
    body["bio"] = fetchedText(current, "bio");
    body["remove_avatar"] = false;
    body["tz_offset_minutes"] = NotesProfileApi::timeZoneOffsetMinutes();
    const QFuture<boost::json::object> saving = api.request(kProfile, body);
    const boost::json::object reply = co_await saving;
    const boost::json::object* profile = servicejson::objectMember(reply, "profile");
    // A reply without a profile counts as a failure even though the request went through, and
    // nothing is handed to the store.
    if (!profile)
        throw AuthException(NotesAccountSettingsEditor::kProfileUnconfirmed);
    const QFuture<void> storing = store(boost::json::object{{"profile", *profile}});
    co_await storing;
}

AsyncTask<void> saveAvatarTask(NotesProfileApi api, NotesAccountSettingsEditor::Store store, QByteArray png) {
    const QFuture<boost::json::object> fetching = api.fetchProfile();
    const boost::json::object current = co_await fetching;
    boost::json::object body;
    body["action"] = "save";
    body["display_name"] = fetchedText(current, "display_name");
    body["handle"] = fetchedText(current, "handle");
    body["phone"] = fetchedText(current, "phone");
    body["grade"] = fetchedText(current, "grade");
    body["bio"] = fetchedText(current, "bio");
    body["remove_avatar"] = false;
    // Base64 turns 3 bytes into 4 characters, so an image of 300,000 bytes becomes 400,000
    // characters; they are all ASCII, so fromLatin1 loses nothing.
    body["avatar_data"] = servicejson::string(QString::fromLatin1(png.toBase64()));
    body["avatar_mime"] = "image/png";
    body["tz_offset_minutes"] = NotesProfileApi::timeZoneOffsetMinutes();
    const QFuture<boost::json::object> saving = api.request(kProfile, body);
    const boost::json::object reply = co_await saving;
    const boost::json::object* profile = servicejson::objectMember(reply, "profile");
    if (!profile)
        throw AuthException(NotesAccountSettingsEditor::kAvatarUnconfirmed);
    const QFuture<void> storing = store(boost::json::object{{"profile", *profile}});
    co_await storing;
}

}  // namespace

NotesAccountSettingsEditor::NotesAccountSettingsEditor() : NotesAccountSettingsEditor(NotesProfileApi()) {}

NotesAccountSettingsEditor::NotesAccountSettingsEditor(NotesProfileApi api, Store store)
    : api_(std::move(api)), store_(std::move(store)) {
    // An empty store falls back to NotesAccount::remember, so the save tasks can call it without a
    // test.
    if (!store_)
        store_ = [](boost::json::object reply) { return NotesAccount::remember(std::move(reply)); };
}

// Tests the shape only: exactly one @ with text before it, no inner spaces, and after it a dot
// with text on both sides. Outer spaces are trimmed first and do not count towards the length.
std::optional<QString> NotesAccountSettingsEditor::emailError(const QString& address) {
    static const QRegularExpression rule(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString trimmed = address.trimmed();
    if (trimmed.size() > kMaxEmail || !rule.match(trimmed).hasMatch())
        return kEmailInvalid;
    return std::nullopt;
}

std::optional<QString> NotesAccountSettingsEditor::displayNameError(const QString& name) {
    // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji, uses
    // up two.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxDisplayName)
        return kNameInvalid;
    return std::nullopt;
}

// Capitals are refused, not lowered: "abc" and "a_1" pass, while "Abc" and the too short "ab"
// fail.
std::optional<QString> NotesAccountSettingsEditor::handleError(const QString& handle) {
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9_.]{3,30}$"));
    if (!rule.match(handle.trimmed()).hasMatch())
        return kHandleInvalid;
    return std::nullopt;
}

QFuture<void> NotesAccountSettingsEditor::resetPassword() const {
    return postSettings(api_, boost::json::object{{"action", "request_password_reset"}});
}

QFuture<void> NotesAccountSettingsEditor::changeEmail(QString address, QString password) const {
    if (const std::optional<QString> error = emailError(address))
        return failedFuture<void>(AuthException(*error));
    // Unlike the address, the password is tested and sent untrimmed, since trimming would change
    // one that begins or ends with a space.
    if (password.isEmpty())
        return failedFuture<void>(AuthException(kPasswordMissing));
    boost::json::object body;
    body["action"] = "request_email_change";
    body["email"] = servicejson::string(address.trimmed());
    body["password"] = servicejson::string(password);
    return postSettings(api_, body);
}

QFuture<void> NotesAccountSettingsEditor::saveProfile(QString displayName, QString handle) const {
    if (const std::optional<QString> error = displayNameError(displayName))
        return failedFuture<void>(AuthException(*error));
    if (const std::optional<QString> error = handleError(handle))
        return failedFuture<void>(AuthException(*error));
    return saveProfileTask(api_, store_, displayName.trimmed(), handle.trimmed());
}

QFuture<void> NotesAccountSettingsEditor::saveAvatar(QByteArray png) const {
    // The limit applies to the raw bytes, before base64 makes them a third longer. An empty image
    // is refused with the same message.
    if (png.isEmpty() || png.size() > kMaxAvatarBytes)
        return failedFuture<void>(AuthException(kAvatarTooLarge));
    return saveAvatarTask(api_, store_, std::move(png));
}

}  // namespace notes
