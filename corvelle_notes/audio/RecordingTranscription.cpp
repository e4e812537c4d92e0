// Transcription of saved recordings by the device's speech recogniser, which answers on
// the speech channel: its capability, one recording at a time, and the live text it
// pushes while a recording runs.

#include "audio/RecordingSession.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/Library.h"

#include "engine/MediaChannels.h"
#include "engine/MethodChannel.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>

#include <boost/json.hpp>

#include <cmath>

namespace notes {

namespace json = boost::json;

namespace {

const QString kRecognitionFile = QStringLiteral("recognition.wav");
const QString kNoSpeech = QStringLiteral("音声を聞き取れませんでした。音量や録音内容を確認してください。");
const QString kKeptLine = QStringLiteral("録音と以前の文字起こしは残っています。");

engine::MethodChannel speechChannel() { return engine::MethodChannel(QString::fromLatin1(engine::channels::kSpeech)); }

// The recogniser has no side for the call at all.
bool unanswered(const engine::MethodResult& result) {
    return result.kind() == engine::MethodResult::Kind::MissingPlugin ||
           result.kind() == engine::MethodResult::Kind::NotImplemented;
}

engine::MethodResult resultOf(QFuture<engine::MethodResult> future) {
    try {
        return engine::takeResult(std::move(future));
    } catch (...) {
        return engine::MethodResult::error(QStringLiteral("channel"));
    }
}

QString createdOf(const JsonMap& record) { return record.textValue(u"created").value_or(QString()); }

qsizetype findRecord(const QList<JsonMap>& list, qsizetype index, const QString& created) {
    if (index >= 0 && index < list.size() && createdOf(list[index]) == created)
        return index;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (createdOf(list[i]) == created)
            return i;
    return -1;
}

// A channel value in JSON, maps keeping their keys' order.
json::value toJson(const QCborValue& value) {
    switch (value.type()) {
    case QCborValue::Integer:
        return json::value(std::int64_t(value.toInteger()));
    case QCborValue::Double:
        return std::isfinite(value.toDouble()) ? json::value(value.toDouble()) : json::value(nullptr);
    case QCborValue::True:
    case QCborValue::False:
        return json::value(value.toBool());
    case QCborValue::String:
        return json::value(value.toString().toStdString());
    case QCborValue::Array: {
        json::array array;
        for (const QCborValue& item : value.toArray())
            array.push_back(toJson(item));
        return array;
    }
    case QCborValue::Map: {
        json::object object;
        const QCborMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toString().toStdString()] = toJson(it.value());
        return object;
    }
    default:
        return json::value(nullptr);
    }
}

// The recogniser's segments as stored: its list as it sent it.
json::array segmentsOf(const QCborValue& value) {
    if (!value.isArray())
        return json::array();
    return std::move(toJson(value).as_array());
}

}  // namespace

QString capabilityMessage(const QString& capability) {
    if (capability == QLatin1String("checking"))
        return QStringLiteral("文字起こしの対応状況を確認しています…");
    if (capability == QLatin1String("supported"))
        return {};
    if (capability == QLatin1String("unsupported"))
        return QStringLiteral("ご使用の端末では文字起こしができません");
    if (capability == QLatin1String("language"))
        return QStringLiteral("端末内の日本語音声認識が準備されていません。端末の音声認識の設定を確認してください。");
    return QStringLiteral("文字起こしの対応状況を確認できません。録音を開き直してお試しください。");
}

QString transcriptionFailureMessage(const TranscriptionError& error) {
    QString first;
    if (error.kind == TranscriptionError::Kind::platform && !error.message.isEmpty())
        first = error.message;
    else if (error.kind == TranscriptionError::Kind::save)
        first = QStringLiteral("文字起こしの保存に失敗しました。空き容量を確認してください。");
    else
        first = QStringLiteral("文字起こしを完了できませんでした。もう一度お試しください。");
    return first + QLatin1Char('\n') + kKeptLine;
}

void handleSpeechCall(const QString& method, const QCborValue& argument) {
    if (method != QLatin1String("liveText") || !argument.isMap())
        return;
    const QCborMap map = argument.toMap();
    const QCborValue id = map.value(QStringLiteral("id"));
    if (!id.isString())
        return;
    for (RecordingSession* session : RecordingSession::liveSessions()) {
        if (session->sessionKey() != id.toString() || !session->alive())
            continue;
        const QCborValue text = map.value(QStringLiteral("text"));
        session->takeLiveText(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt,
                              map.value(QStringLiteral("error")).isTrue());
        return;
    }
}

void RecordingSession::takeLiveText(const std::optional<QString>& text, bool error) {
    if (!alive_)
        return;
    if (text)
        liveText_ = *text;
    if (error)
        status_ = kStatusLiveTextStopped;
    notify();
}

void RecordingSession::setCapability(const QString& capability) {
    capability_ = capability;
    transcriptionAvailable_ = capability == QLatin1String("supported");
    notify();
}

QFuture<void> RecordingSession::check() {
    auto done = engine::startedPromise<void>();
    const QPointer<RecordingSession> self(this);
    // A failure of either question leaves the capability unknown, which this platform
    // reads as "unsupported".
    auto failed = [self, done] {
        if (self)
            self->setCapability(QStringLiteral("unsupported"));
        done->finish();
    };
    after(speechChannel().invoke(QStringLiteral("capability")), [this, done, failed](QFuture<engine::MethodResult> asked) {
        const engine::MethodResult capability = resultOf(asked);
        if (capability.isSuccess() && capability.value().isString() && !capability.value().toString().isEmpty()) {
            setCapability(capability.value().toString());
            done->finish();
            return;
        }
        if (!capability.isSuccess() && !unanswered(capability)) {
            failed();
            return;
        }
        after(speechChannel().invoke(QStringLiteral("available")), [this, done, failed](QFuture<engine::MethodResult> asked) {
            const engine::MethodResult available = resultOf(asked);
            if (!available.isSuccess()) {
                failed();
                return;
            }
            setCapability(available.value().isTrue() ? QStringLiteral("supported") : QStringLiteral("unsupported"));
            done->finish();
        });
    });
    return done->future();
}

QFuture<void> RecordingSession::transcribeRecord(qsizetype index, const QString& created) {
    if (!alive_ || busy_ || recording_)
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    if (transcriptionAvailable_) {
        runTranscription(index, created, done);
    } else {
        after(check(), [this, index, created, done](QFuture<void>) {
            if (busy_ || recording_) {
                done->finish();
                return;
            }
            if (!transcriptionAvailable_) {
                setStatus(capabilityMessage(capability_));
                done->finish();
                return;
            }
            runTranscription(index, created, done);
        });
    }
    return done->future();
}

void RecordingSession::runTranscription(qsizetype index, QString created, std::shared_ptr<QPromise<void>> done) {
    busy_ = true;
    status_ = kStatusTranscribing;
    notify();
    after(player_->stop(), [this, index, created, done](QFuture<void>) {
        QString path;
        try {
            const qsizetype at = findRecord(notebook_->recordings, index, created);
            if (at < 0 || !ensureTempFolder())
                throw std::runtime_error("no recording to transcribe");
            std::optional<QByteArray> audio = jsonfield::optionalBase64(notebook_->recordings[at].object(), "audio");
            if (!audio)
                throw std::runtime_error("the recording has no audio");
            path = tempFile(kRecognitionFile);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*audio) != audio->size() ||
                !file.flush())
                throw std::runtime_error("the audio file could not be written");
        } catch (...) {
            endTranscription(transcriptionFailureMessage({}), done);
            return;
        }
        after(speechChannel().invoke(QStringLiteral("transcribeTimed"), path),
              [this, index, created, path, done](QFuture<engine::MethodResult> asked) {
                  const engine::MethodResult timed = resultOf(asked);
                  auto failWith = [this, done](const engine::MethodResult& result) {
                      endTranscription(transcriptionFailureMessage(
                                           {TranscriptionError::Kind::platform, result.errorMessage()}),
                                       done);
                  };
                  if (timed.isSuccess()) {
                      const QCborMap reply = timed.value().toMap();
                      const QCborValue text = reply.value(QStringLiteral("text"));
                      storeTranscript(index, created, text.isString() ? text.toString() : QString(),
                                      segmentsOf(reply.value(QStringLiteral("segments"))), done);
                      return;
                  }
                  if (!unanswered(timed)) {
                      failWith(timed);
                      return;
                  }
                  after(speechChannel().invoke(QStringLiteral("transcribe"), path),
                        [this, index, created, done, failWith](QFuture<engine::MethodResult> asked) {
                            const engine::MethodResult plain = resultOf(asked);
                            if (!plain.isSuccess()) {
                                if (unanswered(plain))
                                    endTranscription(transcriptionFailureMessage({}), done);
                                else
                                    failWith(plain);
                                return;
                            }
                            storeTranscript(index, created,
                                            plain.value().isString() ? plain.value().toString() : QString(),
                                            json::array(), done);
                        });
              });
    });
}

void RecordingSession::storeTranscript(qsizetype index, QString created, QString text, json::array segments,
                                       std::shared_ptr<QPromise<void>> done) {
    if (text.trimmed().isEmpty()) {
        endTranscription(transcriptionFailureMessage({TranscriptionError::Kind::platform, kNoSpeech}), done);
        return;
    }
    const qsizetype at = findRecord(notebook_->recordings, index, created);
    if (at < 0) {
        endTranscription(transcriptionFailureMessage({}), done);
        return;
    }
    json::object& record = notebook_->recordings[at].mutableObject();
    // What a failed save puts back, exactly as it was (present or not).
    const json::value* oldText = record.if_contains("text");
    const json::value* oldSegments = record.if_contains("segments");
    std::optional<json::value> keptText = oldText ? std::optional<json::value>(*oldText) : std::nullopt;
    std::optional<json::value> keptSegments = oldSegments ? std::optional<json::value>(*oldSegments) : std::nullopt;
    record["text"] = jsonfield::toJsonString(text);
    record["segments"] = std::move(segments);
    QFuture<bool> saving = library_ ? library_->save(notebook_) : engine::readyFuture(false);
    after(saving, [this, at, created, keptText, keptSegments, done](QFuture<bool> saved) {
        if (engine::answeredYes(saved)) {
            endTranscription(kStatusTranscriptSaved, done);
            return;
        }
        const qsizetype now = findRecord(notebook_->recordings, at, created);
        if (now >= 0) {
            json::object& record = notebook_->recordings[now].mutableObject();
            if (keptText)
                record["text"] = *keptText;
            else
                record.erase("text");
            if (keptSegments)
                record["segments"] = *keptSegments;
            else
                record.erase("segments");
        }
        endTranscription(transcriptionFailureMessage({TranscriptionError::Kind::save, {}}), done);
    });
}

void RecordingSession::endTranscription(const QString& status, std::shared_ptr<QPromise<void>> done) {
    const QString path = tempFile(kRecognitionFile);
    if (!path.isEmpty())
        QFile::remove(path);
    status_ = status;
    busy_ = false;
    notify();
    done->finish();
}

}  // namespace notes
