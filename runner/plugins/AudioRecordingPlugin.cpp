/*
 * Records the default microphone into a WAV file at the request of a method channel and reports
 * the loudness while it runs. AudioRecording takes the calls and owns at most one Capture, which
 * holds the audio source, the file and a timer. On each tick the Capture moves the waiting bytes
 * from the source to the file and sends a level event. The file begins with a header whose sizes
 * are zero, so a recording has to end through stop(), which fills them in, or through cancel(),
 * which deletes the file.
 */
#include "engine/MediaChannels.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCborArray>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <memory>

namespace quillvane {

namespace {

constexpr int kSampleRate = 16000;
constexpr int kLevelIntervalMs = 100;
// Also the offset of the first sample: stop() subtracts it from the file size to find how many
// sample bytes there are.
constexpr qsizetype kWavHeaderSize = 44;

// The 44-byte header of a 16-bit PCM mono WAV file holding `dataBytes` bytes of samples.
QByteArray wavHeader(quint32 dataBytes) {
    QByteArray out;
    out.reserve(kWavHeaderSize);
    // WAV numbers are little-endian, so both helpers convert explicitly and do not copy the host's
    // byte order.
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples. One second
    // of sound is 32000 bytes, which gives 32036.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    // Length of the format fields that follow, up to "data": 2 + 2 + 4 + 4 + 2 + 2 = 16.
    u32(16);
    u16(1);                // PCM
    u16(1);                // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);  // bytes per second
    u16(2);                // bytes per frame
    u16(16);               // bits per sample
    out += "data";
    u32(dataBytes);
    return out;
}

// The level of 16-bit samples in dBFS: 20·log10(RMS / 32768); minus infinity in silence.
double levelOf(const qint16* samples, qsizetype count) {
    // Without samples the mean below would divide by zero.
    if (count <= 0)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    const double rms = std::sqrt(sum / double(count));
    if (rms <= 0)
        return -std::numeric_limits<double>::infinity();
    // Samples of ±16384 have an RMS of 16384, a ratio of 0.5 and so a level of about -6 dBFS;
    // samples that are all -32768 reach 0, the highest value possible.
    return 20.0 * std::log10(rms / 32768.0);
}

// One recording from the default audio input into a WAV file: 16-bit PCM, mono, 16 kHz.
// The samples are read every 100 ms; each read sends the level of what arrived since the
// last one ("level", dBFS) on the recorder's events channel. The header's sizes are
// written when the recording stops.
class Capture : public QObject {
public:
    Capture(engine::Messenger* messenger, QString path) : messenger_(messenger), file_(std::move(path)) {}

    ~Capture() override { close(); }

    // An empty text once recording, else why not.
    QString open() {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return QStringLiteral("no audio input device");
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return QStringLiteral("the audio input cannot record 16-bit mono 16 kHz");
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file_.errorString();
        // Reserves the first 44 bytes so that samples can be appended right after them; stop()
        // overwrites this header in place once the length is known.
        if (file_.write(wavHeader(0)) != kWavHeaderSize)
            return file_.errorString();
        source_ = std::make_unique<QAudioSource>(device, format);
        // 16000 bytes at 32000 bytes per second is 0.5 s, or five timer intervals, so a tick that
        // comes late does not lose sound at once. The size has to be set before start() to take
        // effect.
        source_->setBufferSize(kSampleRate * 2 / 2);  // half a second of room
        // The returned device belongs to the source and must not be used after the source is gone.
        input_ = source_->start();
        if (!input_ || source_->error() != QAudio::NoError) {
            source_.reset();
            return QStringLiteral("the audio input did not start");
        }
        // Connected after the start, so a failure to start is returned as text by open() and only
        // later failures become "levelError" events. An underrun does not count as a failure.
        connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
            if (source_ && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError)
                send(QStringLiteral("levelError"), QStringLiteral("the audio input failed"));
        });
        connect(&ticks_, &QTimer::timeout, this, [this] { drain(true); });
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.start(kLevelIntervalMs);
        return {};
    }

    // Ends the recording; the file's path, or an empty text when it could not be written.
    QString stop() {
        // Fetches what arrived since the last tick; this has to come before close(), which drops
        // the input. No level is sent for this last piece.
        drain(false);
        close();
        QFile& file = file_;
        // Opened for reading as well because WriteOnly alone would truncate the file and lose the
        // samples.
        if (!file.open(QIODevice::ReadWrite))
            return {};
        const qint64 size = file.size();
        // Everything after the header, never below zero and rounded down to whole 2-byte samples:
        // a file of 32045 bytes has 32001 after the header, and 32000 are declared.
        const quint32 data = quint32(std::max<qint64>(0, size - kWavHeaderSize) & ~qint64(1));
        const bool patched = file.seek(0) && file.write(wavHeader(data)) == kWavHeaderSize;
        file.close();
        // A single failed write during the recording is enough to withhold the path, even when the
        // header was patched.
        return patched && !failed_ ? QFileInfo(file).absoluteFilePath() : QString();
    }

    // Ends the recording and throws the file away.
    void cancel() {
        close();
        file_.remove();
    }

private:
    // May run several times for one capture, since stop(), cancel() and the destructor all call
    // it; each step copes with having been done before.
    void close() {
        ticks_.stop();
        if (source_) {
            // Disconnected first, so that the state change caused by stop() does not reach the
            // handler set up in open().
            source_->disconnect(this);
            source_->stop();
            source_.reset();
        }
        input_ = nullptr;
        if (file_.isOpen())
            file_.close();
    }

    // Moves all waiting bytes to the file. With `report` it also sends a level, which the timer
    // asks for and stop() does not.
    void drain(bool report) {
        if (!input_)
            return;
        QByteArray bytes = carry_ + input_->readAll();
        carry_.clear();
        // A read may end in the middle of a sample. Of 3201 bytes, 3200 are written and the last
        // one is kept to go in front of the next read, so that later samples stay aligned.
        if (bytes.size() % 2) {
            carry_ = bytes.right(1);
            bytes.chop(1);
        }
        // The recording goes on after a failed write; stop() reports it by returning no path.
        if (!bytes.isEmpty() && file_.write(bytes) != bytes.size())
            failed_ = true;
        if (!report)
            return;
        // When nothing new arrived, the previous level is sent again, so the listener still gets
        // an event for this tick. Before the first sample that is minus infinity.
        if (!bytes.isEmpty())
            lastLevel_ = levelOf(reinterpret_cast<const qint16*>(bytes.constData()), bytes.size() / 2);
        send(QStringLiteral("level"), lastLevel_);
    }

    void send(const QString& event, const QCborValue& value) {
        if (messenger_)
            messenger_->invokeMethod(QString::fromLatin1(engine::channels::kAudioRecordingEvents),
                                     engine::MethodCall{event, value}, [](engine::MethodResult) {});
    }

    // The pointer turns null when the messenger is destroyed, and send() then drops its events.
    QPointer<engine::Messenger> messenger_;
    QFile file_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* input_ = nullptr;
    QTimer ticks_;
    QByteArray carry_;
    double lastLevel_ = -std::numeric_limits<double>::infinity();
    bool failed_ = false;
};

// The recorder of the application: one capture at a time.
class AudioRecording : public QObject {
public:
    explicit AudioRecording(engine::Messenger* messenger) : QObject(messenger), messenger_(messenger) {}

    // Each branch replies exactly once. A request to stop or cancel when nothing is being recorded
    // is not an error.
    void handle(const engine::MethodCall& call, engine::MethodResultCallback reply) {
        const QString& method = call.method;
        if (method == QLatin1String("hasPermission")) {
            // The desktop asks no permission for its audio inputs.
            reply(engine::MethodResult::success(true));
        } else if (method == QLatin1String("isAvailable")) {
            // Tells only that an input exists; "start" can still fail, for example when the device
            // does not support the format.
            reply(engine::MethodResult::success(!QMediaDevices::defaultAudioInput().isNull()));
        } else if (method == QLatin1String("start")) {
            reply(start(call));
        } else if (method == QLatin1String("stop")) {
            if (!capture_) {
                reply(engine::MethodResult::success(QCborValue(nullptr)));
                return;
            }
            const QString path = capture_->stop();
            capture_.reset();
            // Null stands both for "nothing was recording" and for a file that could not be
            // completed.
            reply(engine::MethodResult::success(path.isEmpty() ? QCborValue(nullptr) : QCborValue(path)));
        } else if (method == QLatin1String("cancel") || method == QLatin1String("dispose")) {
            if (capture_)
                capture_->cancel();
            capture_.reset();
            reply(engine::MethodResult::success());
        } else {
            reply(engine::MethodResult::notImplemented());
        }
    }

private:
    engine::MethodResult start(const engine::MethodCall& call) {
        const QCborMap arguments = call.arguments.toMap();
        const QString path = arguments.value(QStringLiteral("path")).toString();
        if (path.isEmpty() || !QFileInfo(path).isAbsolute())
            return engine::MethodResult::error(QStringLiteral("start"), QStringLiteral("the path must be absolute"));
        // A missing value counts as the supported one: no sampleRate passes, while 44100 is
        // refused.
        if (arguments.value(QStringLiteral("sampleRate")).toInteger(kSampleRate) != kSampleRate ||
            arguments.value(QStringLiteral("numChannels")).toInteger(1) != 1)
            return engine::MethodResult::error(QStringLiteral("start"), QStringLiteral("only 16 kHz mono is recorded"));
        if (capture_)
            return engine::MethodResult::error(QStringLiteral("start"), QStringLiteral("already recording"));
        // Kept in a local until open() succeeds, so a failed start leaves capture_ empty and the
        // next "start" is not refused as already recording.
        auto capture = std::make_unique<Capture>(messenger_, path);
        const QString failure = capture->open();
        if (!failure.isEmpty()) {
            capture->cancel();
            return engine::MethodResult::error(QStringLiteral("start"), failure);
        }
        capture_ = std::move(capture);
        return engine::MethodResult::success();
    }

    engine::Messenger* messenger_;
    std::unique_ptr<Capture> capture_;
};

}  // namespace

// Records from the default audio input (PulseAudio or PipeWire) with Qt Multimedia.
void RegisterAudioRecordingPlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    auto* recording = new AudioRecording(messenger);  // lives as long as the messenger
    // The messenger owns the recorder as its child, so the handler holds a guarded pointer and
    // still answers the call if the recorder is gone.
    messenger->setMethodHandler(QString::fromLatin1(engine::channels::kAudioRecording),
                                [recording = QPointer<AudioRecording>(recording)](const engine::MethodCall& call,
                                                                                  engine::MethodResultCallback reply) {
                                    if (recording)
                                        recording->handle(call, std::move(reply));
                                    else
                                        reply(engine::MethodResult::missingPlugin());
                                });
}

}  // namespace quillvane
