#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace notes {

// The message of an encoding job: everything the job needs, by value.
struct CvLeafEncodeMessage {
    boost::json::object note;         // the notebook's JSON map
    QByteArray thumbnail;             // PNG bytes
    std::optional<QString> password;  // none: unprotected
    QString mode;                     // the thumbnail kind written into the header
};

// The message of a decoding job.
struct CvLeafDecodeMessage {
    QByteArray bytes;                 // the file
    std::optional<QString> password;  // used only when the file is protected
};

// Background-worker entries of the cvleaf codec. Each runs CvLeafCodec::encode or
// CvLeafCodec::decode on a pool thread with its own copy of the message and gives the
// result by value; a failure reaches the future as the same error with the same message.
QFuture<QByteArray> encodeCvLeafJob(CvLeafEncodeMessage message);
QFuture<boost::json::object> decodeCvLeafJob(CvLeafDecodeMessage message);

}  // namespace notes
