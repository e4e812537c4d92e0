#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace notes {

// The revision token "t-n" names one written notebook, page or image file: t is the
// time in microseconds since the Unix epoch, n a per-store counter, so two tokens of
// one store differ even within one microsecond.
namespace revision_token {

// The revision of a notebook file written without a token.
inline constexpr const char* kLegacy = "legacy";

qint64 currentEpochMicros();

QString make(qint64 epochMicros, quint64 counter);

// A stored token is usable only as digits, a hyphen and digits.
bool isSafe(QStringView token);
bool isSafe(std::string_view token);

// The token a notebook file text begins with: exactly {"_localRevision":"<t>-<n>",
// at the very start, without white space; "legacy" for any other text.
QString ofNotebookText(QByteArrayView text);

// The notebook text with its revision member put in front of every other member.
// The text must begin with "{".
QByteArray prefixNotebookText(const QString& token, QByteArrayView text);

}  // namespace revision_token
}  // namespace notes
