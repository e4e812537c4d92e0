// Google Drive sync: a pass that finds one changed notebook in a library of 1,000 against
// one of 10 (the change log, the plan and the one upload; goal at most 2), and the memory
// that uploading a 50 MB notebook file holds beyond the file itself (goal at most two
// chunks of 4 MiB), against a local service that keeps nothing it receives.

#include "BenchAwait.h"
#include "PeakMemory.h"

#include "library/DriveTransferPass.h"
#include "library/GoogleDriveAuth.h"
#include "library/GoogleDriveTransport.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"
#include "tests/library/FakeGoogleDrive.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace notes;

// The account both ends must agree on: signIn hands it to the client's sign-in state and its id
// and email to the fake drive.
const GoogleAccount kAccount{QStringLiteral("bench-account"), QStringLiteral("bench@example.com")};

// Puts the process-wide client and sign-in state into a known signed-in state. The old sign-in is
// reset before the new one is set, and the service address is left to the caller. `drive` may be
// null, for a service that checks no tokens; otherwise it is told to accept the same two tokens.
void signIn(library_testing::FakeGoogleDrive* drive) {
    DriveClient::setForTesting(DriveClient{QStringLiteral("bench"), QStringLiteral("bench")});
    GoogleDriveAuth::instance().resetForTesting();
    GoogleDriveAuth::instance().signInForTesting(kAccount, QStringLiteral("bench-access"),
                                                 QStringLiteral("bench-refresh"));
    if (drive)
        drive->acceptTokens(QStringLiteral("bench-access"), QStringLiteral("bench-refresh"),
                            {kAccount.id, kAccount.email});
}

// Clears the globals that signIn and the benchmark set. The address goes too, because it names a
// local server that ends with the benchmark function, while later benchmarks run in the same
// process.
void signOut() {
    GoogleDriveAuth::instance().resetForTesting();
    DriveAddress::setBaseForTesting({});
    DriveClient::setForTesting(std::nullopt);
}

// Each round renames and saves one notebook with the clock stopped, then times one pass and the
// merge of its answer. Records and change token carry over from pass to pass, so a round has only
// its own rename to send.
void BM_DrivePassOneChanged(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [path = dir.path()] { return path; };
    auto library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});
    bench_support::await(library->load());
    QList<NotebookPtr> notebooks;
    for (int i = 0; i < count; ++i) {
        auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート %1").arg(i));
        bench_support::await(library->save(notebook));
        notebooks << notebook;
    }
    library_testing::FakeGoogleDrive drive;
    drive.pageSize = 1000;
    DriveAddress::setBaseForTesting(drive.base());
    signIn(&drive);
    GoogleDriveTransport transport(GoogleDriveAuth::instance());
    // The first pass sends everything; the measured ones find one change.
    boost::json::object records;
    QFuture<DrivePassOutcome> first = runDriveTransfer(library.get(), transport, records, {});
    bench_support::await(first);
    records = first.result().records;  // everything is new after the first
    QString token = first.result().changesToken;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // With 10 notebooks, rounds 1 to 10 take indexes 0 to 9 and round 11 takes 0 again.
        // `round` has already grown when the title is made, so that notebook goes from 変更 1 to 変更
        // 11 and its title differs every time.
        const NotebookPtr changed = notebooks[round++ % count];
        changed->title = QStringLiteral("変更 %1").arg(round);
        bench_support::await(library->save(changed));
        // What the save sets going afterwards (its notices, the activity record) is done
        // before the pass is timed.
        bench_support::await(library->whenIdle());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Read after the save has settled and before the clock runs, so that the difference below
        // counts this pass alone.
        const int uploads = drive.uploadsStarted;
        state.ResumeTiming();
        // The pass reads the records and answers what changed, which is merged as the
        // controller merges it.
        QFuture<DrivePassOutcome> pass = runDriveTransfer(library.get(), transport, records, {}, {}, token);
        bench_support::await(pass);
        // Not const, so that the merge can move the record values out instead of copying them.
        DrivePassOutcome outcome = pass.result();
        // Dropped keys go first: a key that is both dropped and recorded anew keeps its new
        // record.
        for (const std::string& key : outcome.dropped)
            records.erase(key);
        for (auto& entry : outcome.records)
            records[entry.key()] = std::move(entry.value());
        token = outcome.changesToken;
        state.PauseTiming();
        // No upload means the change was missed; more than one means unchanged notebooks were sent
        // again.
        if (drive.uploadsStarted != uploads + 1)
            state.SkipWithError("the pass did not send exactly the changed notebook");
        // The clock has to run again at the end of a round, since the next one starts by pausing
        // it.
        state.ResumeTiming();
    }
    signOut();
}
BENCHMARK(BM_DrivePassOneChanged)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A resumable-upload endpoint that reads each request in small parts and keeps none of
// its body, so that the memory measured is the client's.
class UploadSink : public QObject {
public:
    UploadSink() {
        // Port 0 lets the system pick a free port, which base() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Bounds what the socket itself holds. The sink shares the process with the
                // client, so an unbounded buffer would count towards the measured peak.
                socket->setReadBufferSize(64 * 1024);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

private:
    // What is known of one connection's request between two readyRead signals. `left` is the
    // number of body bytes still to come and means something only once `headDone` is set.
    struct Request {
        QByteArray head;
        bool headDone = false;
        qint64 left = 0;
        QByteArray method;
        QByteArray range;
    };

    void read(QTcpSocket* socket) {
        Request& request = requests_[socket];
        while (socket->bytesAvailable() > 0) {
            if (!request.headDone) {
                // This read can run past the head into the body. With a head of 300 bytes, blank
                // line included, and a length of 10,000, a full read of 4,096 leaves 3,796 body
                // bytes in `rest` and 6,204 in `left`.
                request.head += socket->read(4096);
                const qsizetype end = request.head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                const QByteArray rest = request.head.mid(end + 4);
                const QList<QByteArray> lines = request.head.left(end).split('\n');
                request.method = lines.value(0).split(' ').value(0);
                for (const QByteArray& line : lines) {
                    // Header names may come in any case, and splitting at the line feed leaves a
                    // carriage return that trimming removes.
                    const QByteArray lower = line.trimmed().toLower();
                    if (lower.startsWith("content-length:"))
                        request.left = lower.mid(15).trimmed().toLongLong();
                    if (lower.startsWith("content-range:"))
                        request.range = line.trimmed().mid(14).trimmed();
                }
                request.headDone = true;
                request.left -= rest.size();
            } else {
                // Only the size is used; the bytes are dropped at once.
                request.left -= socket->read(std::min<qint64>(socket->bytesAvailable(), 64 * 1024)).size();
            }
        }
        // A request without a body has nothing left as soon as its head is read, so it is answered
        // here too. The entry is removed after the answer, because `request` refers into the hash.
        if (request.headDone && request.left <= 0) {
            answer(socket, request);
            requests_.remove(socket);
        }
    }

    // Plays both steps of a resumable upload: a POST gets the session's address, and any other
    // method counts as a chunk, answered by its Content-Range alone.
    void answer(QTcpSocket* socket, const Request& request) {
        QByteArray status = "200 OK";
        QByteArray headers;
        QByteArray body = "{}";
        if (request.method == "POST") {
            headers = "Location: " + base().toString().toUtf8() + "/session\r\n";
        } else {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$")).match(QString::fromLatin1(request.range));
            const qint64 end = match.captured(2).toLongLong();
            const qint64 total = match.captured(3).toLongLong();
            // For "bytes 0-4194303/50000000" the next byte, 4194304, is below the total, so the
            // client is asked to go on. A chunk ending at 49999999 gets the finished file. A range
            // that does not match reads as zeros and also counts as finished.
            if (end + 1 < total) {
                status = "308 Resume Incomplete";
                headers = "Range: bytes=0-" + QByteArray::number(end) + "\r\n";
                body.clear();
            } else {
                body = R"({"id":"f1","name":"big.json","md5Checksum":"0","size":")" + QByteArray::number(total) + "\"}";
            }
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" + headers +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes once the written answer has gone out, so a connection carries one request and the
        // hash needs one entry per socket.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, Request> requests_;
};

// Keeps the highest peak of all the rounds and reports it in MiB and in chunks, the unit of the
// goal.
void BM_DriveUploadPeak(benchmark::State& state) {
    // A notebook of 50 MB: its file text with a background PDF.
    const auto notebook = std::make_shared<Notebook>(
        QStringLiteral("大きなノート"), NotebookOptions{.pdf = QByteArray(37'500'000, 'p')});
    // Encoded before any PeakMemory exists, so that the file's own bytes are not part of what the
    // upload is charged with.
    const QByteArray encoded = notebook->toJsonText();
    UploadSink sink;
    DriveAddress::setBaseForTesting(sink.base());
    // The sink looks at no tokens, so there is no fake drive to tell.
    signIn(nullptr);
    GoogleDriveTransport transport(GoogleDriveAuth::instance());
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        QFuture<DriveFile> sent = transport.upload(QStringLiteral("big.json"), encoded, std::nullopt);
        bench_support::await(sent);
        peak = std::max(peak, memory.peakBytes());
        // A failed upload finishes its future without a result.
        if (sent.resultCount() == 0)
            state.SkipWithError("the upload failed");
    }
    state.counters["file_MB"] = double(encoded.size()) / 1e6;
    state.counters["beyond_file_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["chunks_beyond_file"] = peak / double(GoogleDriveTransport::kChunkSize);
    signOut();
}
BENCHMARK(BM_DriveUploadPeak)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

