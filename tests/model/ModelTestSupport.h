#pragma once

#include "model/FormatError.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <QString>
#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace model_test {

// Parses a JSON object written in a test.
inline boost::json::object object(const char* text) {
    return notes::jsonfield::parseObject(QByteArrayView(text, qsizetype(std::strlen(text))));
}

// The compact text the writers produce.
inline std::string text(const boost::json::value& value) {
    return notes::jsonfield::writeText(value).toStdString();
}

// The keys of an object in their order.
inline std::vector<std::string> keys(const boost::json::object& object) {
    std::vector<std::string> names;
    for (const auto& member : object)
        names.emplace_back(member.key());
    return names;
}

// Runs f and returns the FormatError's message, or "<no error>".
template <typename F>
std::string formatErrorOf(F&& f) {
    try {
        f();
    } catch (const notes::FormatError& error) {
        return error.message().toStdString();
    }
    return "<no error>";
}

}  // namespace model_test
