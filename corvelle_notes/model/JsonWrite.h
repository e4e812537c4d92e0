#pragma once

// Writing stored JSON records. Include this only in source files: it brings in
// Boost.JSON.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <boost/json.hpp>
#include <memory>

namespace notes::jsonfield {

// Compact JSON text of a value (no white space, members in order). Floating-point
// numbers are written in their shortest round-trip form and always look like floating
// point ("800.0", "0.8", "1e+300"), so reading the text back gives the same values of
// the same kinds and writing them again gives the same text. A non-finite number fails
// with a FormatError: such a value would make a file that cannot be read back.
QByteArray writeText(const boost::json::value& value);

// The same writer for text written piece by piece, so that a large document need not
// exist as one tree: values are written whole, objects and arrays may be opened and
// closed around them. The caller writes commas with separator() between elements.
class TextWriter {
public:
    TextWriter();
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void value(const boost::json::value& value);
    void key(boost::json::string_view key);  // a member name and its colon
    // Values written straight from what they stand for, as `value` writes them once in a
    // tree: a number fails with a FormatError when it is not finite.
    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void number(double value);
    void text(const QString& value);             // UTF-16 to UTF-8, as toJsonString
    void points(const QList<QPointF>& points);   // [[x, y], ...], as a list of pointArray
    void numbers(const QList<double>& numbers);  // [n, ...]
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void separator();
    QByteArray take();

    class Output;  // the growing buffer, shared with writeText

private:
    std::unique_ptr<Output> out_;
};

// A JSON string of text (UTF-16 to UTF-8).
boost::json::string toJsonString(const QString& text,
                                 const boost::json::storage_ptr& storage = {});
// A point as [x, y].
boost::json::array pointArray(QPointF point, const boost::json::storage_ptr& storage = {});
// Bytes as standard base64 text with "=" padding.
boost::json::string base64String(const QByteArray& bytes,
                                 const boost::json::storage_ptr& storage = {});

}  // namespace notes::jsonfield
