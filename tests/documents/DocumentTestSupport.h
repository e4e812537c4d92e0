#pragma once

// Helpers shared by the document tests: pictures, notebooks and error checks.

#include "documents/DocumentErrors.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <functional>

#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace doctest {

inline QByteArray encodeImage(int width, int height, const char* format, int quality = -1) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(40, 90, 200, 255));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return out;
}

inline QByteArray pngThumbnail() {
    static const QByteArray png = encodeImage(36, 48, "PNG");
    return png;
}

// A small notebook map of the shape the notebook record writes.
inline boost::json::object smallNotebook() {
    return boost::json::parse(R"({"schema":1,"id":"1700000000000001","title":"数学ノート","tags":["a"],)"
                              R"("pages":[{"id":"p1","width":800,"height":1132,"ink":[)"
                              R"({"p":[[1.5,2],[3,4]],"w":2.5,"pressures":[0.5,1]}],)"
                              R"("texts":[{"text":"こんにちは","x":10,"y":20,"width":100,"height":40}]}],)"
                              R"("recordings":[]})")
        .as_object();
}

// The message of the FormatError the call throws, or a note of what happened.
inline QString formatErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const notes::FormatError& e) {
        return e.message();
    } catch (const notes::DocumentTypeError& e) {
        return QStringLiteral("<type error: %1>").arg(e.message());
    } catch (const std::exception& e) {
        return QStringLiteral("<other error: %1>").arg(QString::fromUtf8(e.what()));
    }
    return QStringLiteral("<no error>");
}

}  // namespace doctest
