#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <boost/json.hpp>

namespace notes::documentjson {

// Bytes of standard base64 text; text that is not base64 fails with a format error.
QByteArray decodeBase64(const boost::json::string& text);

// The length of a JSON string in UTF-16 code units (how the document limits count text).
qsizetype utf16Length(const boost::json::string& text);

}  // namespace notes::documentjson
