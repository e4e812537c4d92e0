#pragma once

// A call on a platform channel as a future of its answer's value: an error, "not
// implemented" or a missing plug-in fails the future with AudioChannelFailure.

#include <QCborValue>
#include <QFuture>
#include <QString>

#include <stdexcept>

namespace notes {

class AudioChannelFailure : public std::runtime_error {
public:
    explicit AudioChannelFailure(const QString& what) : std::runtime_error(what.toStdString()) {}
};

QFuture<QCborValue> callAudioChannel(const char* channel, const QString& method, const QCborValue& arguments = {});

}  // namespace notes
