#pragma once

// Text helpers shared by the figure reader and the figure page: lengths and cuts in
// code points (a surrogate pair counts once and is never cut in half), and the text
// form of a decoded JSON value.

#include "model/JsonRead.h"

#include <QLocale>
#include <QString>
#include <boost/json.hpp>

namespace notes::mathtext {

inline qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

inline QString firstCodePoints(const QString& text, qsizetype limit) {
    qsizetype i = 0;
    for (qsizetype count = 0; i < text.size() && count < limit; ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return text.left(i);
}

// A text as it stands; a number in its shortest decimal form; null as the empty text;
// anything else as its JSON text.
inline QString textForm(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::string:
        return jsonfield::fromJsonString(value.get_string());
    case boost::json::kind::null:
        return QString();
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_:
        return QString::number(value.get_double(), 'g', QLocale::FloatingPointShortest);
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default: {
        const std::string text = boost::json::serialize(value);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    }
}

}  // namespace notes::mathtext
