/*
 * Runs the codec on Qt's global thread pool; each job holds its message by value, so the caller's
 * own objects may change or go away while it runs.
 */
#include "documents/CvLeafJobs.h"

#include "documents/CvLeafCodec.h"

#include <QtConcurrent/QtConcurrentRun>

namespace notes {

QFuture<QByteArray> encodeCvLeafJob(CvLeafEncodeMessage message) {
    return QtConcurrent::run([](CvLeafEncodeMessage m) {
        return CvLeafCodec::encode(m.note, m.thumbnail, m.password, m.mode);
    }, std::move(message));
}

QFuture<boost::json::object> decodeCvLeafJob(CvLeafDecodeMessage message) {
    return QtConcurrent::run([](CvLeafDecodeMessage m) {
        return CvLeafCodec::decode(m.bytes, m.password);
    }, std::move(message));
}

}  // namespace notes
