/*
 * Turns pen strokes into text with zinnia and answers for it on a method channel. Strokes are
 * split into lines and then groups by the overlap of their boxes. Runs of up to three neighbouring
 * groups are classified as character candidates, and a dynamic program picks the best split of
 * each line. The recogniser opens its model on first use and reuses one character buffer without
 * locking, so the channel runs it on a one-thread pool. Arguments are checked before work is
 * queued, and worker results are posted back to the channel's own thread.
 */
#include "runner/plugins/HandwritingPlugin.h"
#include "runner/plugins/Plugins.h"

#include "engine/Messenger.h"
#include "engine/PluginRegistrar.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QPointer>
#include <QThreadPool>

#include <zinnia.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillvane {

namespace handwriting {

namespace {

// The model's characters are drawn in a square of this many units.
constexpr int kSquare = 300;
// A character candidate is made of at most this many neighbouring groups.
constexpr int kMaxGroupsPerCharacter = 3;
// Widths within this factor of the line height cost nothing; farther ones cost this much
// per unit of log ratio.
constexpr double kFreeWidthRatio = 1.3;
constexpr double kWidthWeight = 0.5;
// Groups that together are wider than this many line heights are never one character:
// they are not classified as one.
constexpr double kMaxCharacterWidth = 2.0;
// The square a character is classified in is the line height with this margin on every
// side: the model's characters stand inside their square, not against its edges.
constexpr double kSquareMargin = 0.15;
// A voiced mark is a stroke at most this part of the line height, in the upper half.
constexpr double kMarkSize = 0.35;

// Radicals of the model that stand for the character written alike: a lone square is
// 口, never the enclosure radical.
constexpr std::pair<char16_t, char16_t> kRadicalReadings[] = {{0x56D7, 0x53E3}};

// These are the combining code points, not the spacing forms U+309B and U+309C: the NFC step in
// recognize() joins just the combining ones to the kana before them.
constexpr char16_t kVoicedMark = 0x3099;
constexpr char16_t kSemiVoicedMark = 0x309A;

// No box yet: a single point is a box of no size, so emptiness needs a mark of its own.
const QRectF kNoBox(0, 0, -1, -1);

// QRectF::united() ignores a rectangle of zero width and height, which would lose a one-point
// stroke. Only `a` may be kNoBox; `b` must be a real box.
QRectF unite(const QRectF& a, const QRectF& b) {
    if (a.width() < 0)
        return b;
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                  QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

double pathLength(const Stroke& stroke) {
    double length = 0;
    for (qsizetype i = 1; i < stroke.size(); ++i)
        length += std::hypot(stroke[i].x() - stroke[i - 1].x(), stroke[i].y() - stroke[i - 1].y());
    return length;
}

// Encoders may write a whole coordinate as a CBOR integer, so both kinds are taken. `*number` is
// also written for an infinity or NaN, so use it only after a true result.
bool readNumber(const QCborValue& value, double* number) {
    if (value.isInteger())
        *number = double(value.toInteger());
    else if (value.isDouble())
        *number = value.toDouble();
    else
        return false;
    return std::isfinite(*number);
}

}  // namespace

// An empty stroke gives a zero box at the origin, which unite() would take for a real point there;
// groupStrokes() therefore drops such strokes first.
QRectF strokeBox(const Stroke& stroke) {
    if (stroke.isEmpty())
        return {};
    double left = stroke.first().x(), right = left, top = stroke.first().y(), bottom = top;
    for (const QPointF& p : stroke) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Left and right turns add up instead of cancelling. A square drawn in one stroke turns at three
// corners, about 4.7 in all, while a scribble that reverses five times reaches 5π, about 15.7, and
// passes the limit of 4π.
double strokeTurning(const Stroke& stroke) {
    double turning = 0;
    // NaN stands for no direction yet, because 0 is a real angle (to the right).
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (qsizetype i = 1; i < stroke.size(); ++i) {
        const double dx = stroke[i].x() - stroke[i - 1].x(), dy = stroke[i].y() - stroke[i - 1].y();
        // A repeated point has no direction: atan2(0, 0) gives 0 and would count as a turn to the
        // right and back.
        if (dx == 0 && dy == 0)
            continue;
        const double angle = std::atan2(dy, dx);
        if (!std::isnan(previous)) {
            double turn = angle - previous;
            // Takes the short way round: from 170° to -170° the raw difference is -340°, which
            // becomes 20°.
            while (turn > M_PI)
                turn -= 2 * M_PI;
            while (turn < -M_PI)
                turn += 2 * M_PI;
            turning += std::abs(turn);
        }
        previous = angle;
    }
    return turning;
}

// Both passes are sweeps over sorted boxes, so overlap chains: strokes spanning 0-10, 8-20 and
// 18-30 in y make one line although the first and last do not meet. Boxes that just touch also
// join.
QList<Line> groupStrokes(const QList<Stroke>& strokes) {
    struct Item {
        int index;
        QRectF box;
    };
    QList<Item> items;
    for (int i = 0; i < strokes.size(); ++i)
        if (!strokes[i].isEmpty())
            items.append({i, strokeBox(strokes[i])});
    // With tops ascending, comparing with the lowest bottom so far is enough; unsorted, a later
    // stroke could bridge two rows already split.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.box.top() < b.box.top(); });

    QList<QList<Item>> rows;
    double rowBottom = 0;
    for (const Item& item : items) {
        if (rows.isEmpty() || item.box.top() > rowBottom) {
            rows.append(QList<Item>());
            rowBottom = item.box.bottom();
        }
        rows.last().append(item);
        // The maximum matters when a short stroke follows a tall one: after 0-100 and 10-20 the
        // row still reaches 100, so a stroke at 50 belongs to it.
        rowBottom = std::max(rowBottom, item.box.bottom());
    }

    QList<Line> lines;
    for (QList<Item>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Item& a, const Item& b) { return a.box.left() < b.box.left(); });
        Line line;
        double groupRight = 0;
        for (const Item& item : row) {
            if (line.groups.isEmpty() || item.box.left() > groupRight) {
                line.groups.append(Group());
                groupRight = item.box.right();
            }
            Group& group = line.groups.last();
            group.strokes.append(item.index);
            // The first box is copied, not united: a new group's box is a zero box at the origin
            // and would stretch the result to there.
            group.box = group.strokes.size() == 1 ? item.box : unite(group.box, item.box);
            groupRight = std::max(groupRight, item.box.right());
            line.box = line.groups.size() == 1 && group.strokes.size() == 1 ? item.box : unite(line.box, item.box);
        }
        // Sorting by left edge lost the drawing order, which the ascending indices restore.
        for (Group& group : line.groups)
            std::sort(group.strokes.begin(), group.strokes.end());
        lines.append(line);
    }
    return lines;
}

struct Recognizer::Model {
    std::unique_ptr<zinnia::Recognizer> recognizer;
    std::unique_ptr<zinnia::Character> character;
};

Recognizer::Recognizer(QString modelPath) : modelPath_(std::move(modelPath)) {}
// Defined here, where Model is complete, because unique_ptr needs the full type to delete it.
Recognizer::~Recognizer() = default;

bool Recognizer::open() {
    if (tried_)
        return model_ != nullptr;
    // Set before the attempt, so a failure is remembered too: a model that appears later is not
    // noticed by this object.
    tried_ = true;
    auto model = std::make_unique<Model>();
    model->recognizer.reset(zinnia::Recognizer::create());
    model->character.reset(zinnia::Character::create());
    if (!model->recognizer || !model->character || !model->recognizer->open(modelPath_.toLocal8Bit().constData()))
        return false;
    model_ = std::move(model);
    return true;
}

namespace {

// The default, empty text at minus infinity, means nothing was read: it loses to any finite score,
// and recognize() skips it when splitting the line.
struct Reading {
    QString text;
    double score = -std::numeric_limits<double>::infinity();
};

// The best candidate for `members` of `strokes`, drawn in a square of `side` whose top
// is `top` and whose centre is the members' centre.
Reading classify(zinnia::Recognizer& recognizer, zinnia::Character& character, const QList<Stroke>& strokes,
                 const QList<int>& members, double top, double side) {
    QRectF box = kNoBox;
    for (int index : members)
        box = unite(box, strokeBox(strokes[index]));
    // The square hangs from the line's top, not the members' own, so a small low character stays
    // small and low instead of filling it. For a side of 100 the margin makes it 130 and the scale
    // about 2.31, which puts the line's top at y = 35. The side grows where the members would
    // stick out.
    side = std::max({side, box.width(), box.bottom() - top, 1e-6});
    top -= kSquareMargin * side;
    side *= 1 + 2 * kSquareMargin;
    const double scale = kSquare / side;
    const double left = box.center().x() - side / 2;
    // The object is shared by all calls, so the strokes of the previous candidate must go first.
    character.clear();
    character.set_width(kSquare);
    character.set_height(kSquare);
    for (int i = 0; i < members.size(); ++i)
        for (const QPointF& p : strokes[members[i]])
            character.add(size_t(i), int(std::lround((p.x() - left) * scale)), int(std::lround((p.y() - top) * scale)));
    std::unique_ptr<zinnia::Result> result(recognizer.classify(character, 1));
    Reading reading;
    if (result && result->size() > 0) {
        reading.text = QString::fromUtf8(result->value(0));
        reading.score = result->score(0);
        for (const auto& [radical, character] : kRadicalReadings)
            if (reading.text == QChar(radical))
                reading.text = QChar(character);
    }
    return reading;
}

// The mark that the last strokes of `members` make, or 0: two small strokes (the voiced
// mark) or one small closed stroke (the semi-voiced mark), in the upper half of the line,
// right of the middle of the strokes before them.
char16_t trailingMark(const QList<Stroke>& strokes, const QList<int>& members, const Line& line, double height,
                      int* markStrokes) {
    const auto small = [&](int index) {
        const QRectF box = strokeBox(strokes[index]);
        return std::max(box.width(), box.height()) <= kMarkSize * height &&
               box.center().y() <= line.box.top() + height / 2;
    };
    // Splits off the last `count` members as the mark. The mark need only start right of the
    // base's centre, so it may overlap the base: with a base from 0 to 80, a mark starting at 60
    // counts.
    const auto rightOfBase = [&](int count) {
        QRectF base = kNoBox, mark = kNoBox;
        for (qsizetype i = 0; i < members.size(); ++i) {
            QRectF& part = i < members.size() - count ? base : mark;
            part = unite(part, strokeBox(strokes[members[i]]));
        }
        return base.width() >= 0 && mark.left() > base.center().x();
    };
    const int n = int(members.size());
    if (n >= 3 && small(members[n - 1]) && small(members[n - 2]) && rightOfBase(2)) {
        *markStrokes = 2;
        return kVoicedMark;
    }
    if (n >= 2 && small(members[n - 1]) && rightOfBase(1)) {
        const Stroke& stroke = strokes[members[n - 1]];
        const QRectF box = strokeBox(stroke);
        const double size = std::max(box.width(), box.height());
        // A circle of diameter d has its ends together and a length of about 3.14 d, so it passes.
        // A straight stroke is at most about 1.41 times its size long and fails.
        const bool closed = std::hypot(stroke.first().x() - stroke.last().x(), stroke.first().y() - stroke.last().y()) <=
                                0.5 * size &&
                            pathLength(stroke) >= 2 * size;
        if (closed) {
            *markStrokes = 1;
            return kSemiVoicedMark;
        }
    }
    return 0;
}

}  // namespace

QString Recognizer::recognize(const QList<Stroke>& strokes) {
    if (!open())
        return {};
    zinnia::Recognizer& recognizer = *model_->recognizer;
    zinnia::Character& character = *model_->character;
    // One stroke over the limit empties the answer for the whole map, not just for its line.
    bool drawing = false;
    for (const Stroke& stroke : strokes)
        drawing = drawing || strokeTurning(stroke) > kMaximumTurning;
    if (drawing)
        return {};

    QStringList texts;
    for (const Line& line : groupStrokes(strokes)) {
        const qsizetype n = line.groups.size();
        double widest = 0;
        for (const Group& group : line.groups)
            widest = std::max(widest, group.box.width());
        const double height = std::max({line.box.height(), widest / 3, 1e-6});

        struct Candidate {
            Reading reading;
            double value = -std::numeric_limits<double>::infinity();
            QRectF box;
        };
        // candidates[i][k - 1]: groups i .. i + k - 1 read as one character.
        QList<std::array<Candidate, kMaxGroupsPerCharacter>> candidates(n);
        for (qsizetype i = 0; i < n; ++i) {
            QList<int> members;
            QRectF box = kNoBox;
            for (int k = 1; k <= kMaxGroupsPerCharacter && i + k <= n; ++k) {
                // Leaving the loop is enough, since a longer run would contain the same gap or be
                // at least as wide. A single group is exempt from both tests, so it gets
                // classified whatever its width.
                const Group& group = line.groups[i + k - 1];
                // A gap wider than the line height separates characters.
                if (k > 1 && (group.box.left() - box.right() > height ||
                              unite(box, group.box).width() > kMaxCharacterWidth * height))
                    break;
                members += group.strokes;
                // Strokes of neighbouring groups may have been drawn in turns; trailingMark()
                // needs the last drawn ones at the end.
                std::sort(members.begin(), members.end());
                box = unite(box, group.box);
                Candidate& candidate = candidates[i][k - 1];
                candidate.box = box;
                candidate.reading = classify(recognizer, character, strokes, members, line.box.top(), height);
                int markStrokes = 0;
                if (const char16_t mark = trailingMark(strokes, members, line, height, &markStrokes)) {
                    // The base is read without its mark and competes with the reading of all the
                    // strokes together.
                    const Reading base = classify(recognizer, character, strokes, members.mid(0, members.size() - markStrokes),
                                                  line.box.top(), height);
                    // カ with the voiced mark composes to the single ガ. A base that has no voiced
                    // form stays two code units long and is turned down by the size test.
                    const QString composed = (base.text + QChar(mark)).normalized(QString::NormalizationForm_C);
                    if (base.text.size() == 1 && composed.size() == 1 && base.score > candidate.reading.score)
                        candidate.reading = {composed, base.score};
                }
                // The floor keeps the logarithm finite for a box of no width, such as a vertical
                // stroke.
                const double ratio = std::max(box.width(), 0.02 * height) / height;
                // Widths from about 0.77 to 1.3 line heights are free. Twice the height costs 0.5
                // * (0.693 - 0.262), about 0.22, and half the height costs the same.
                const double penalty = kWidthWeight * std::max(0.0, std::abs(std::log(ratio)) - std::log(kFreeWidthRatio));
                // Weighting by k keeps negative values from favouring fewer characters: two groups
                // at -0.1 each sum to -0.2 and beat a joint reading at -0.15, which counts as
                // -0.3.
                candidate.value = k * (candidate.reading.score - penalty);
            }
        }
        // The reading of the whole line with the best sum of group-weighted values.
        QList<double> best(n + 1, -std::numeric_limits<double>::infinity());
        // best[end] covers the first `end` groups, and step[end] is the number of groups in the
        // last character of that best reading.
        QList<int> step(n + 1, 0);
        best[0] = 0;
        for (qsizetype end = 1; end <= n; ++end)
            for (int k = 1; k <= kMaxGroupsPerCharacter && k <= end; ++k) {
                const Candidate& candidate = candidates[end - k][k - 1];
                if (candidate.reading.text.isEmpty() || !std::isfinite(best[end - k]))
                    continue;
                // The strict comparison keeps the smaller k on a tie.
                if (best[end - k] + candidate.value > best[end]) {
                    best[end] = best[end - k] + candidate.value;
                    step[end] = k;
                }
            }
        if (!std::isfinite(best[n]))
            return {};
        QList<const Candidate*> chosen;
        // Walks back from the end of the line: with step[3] = 1 and step[2] = 2, the third group
        // stands alone and the first two form one character.
        for (qsizetype end = n; end > 0; end -= step[end])
            chosen.prepend(&candidates[end - step[end]][step[end] - 1]);
        QString text;
        for (qsizetype i = 0; i < chosen.size(); ++i) {
            // The raw score is tested, without width penalty or group weight, and one weak
            // character empties the whole answer.
            if (chosen[i]->reading.score < kMinimumScore)
                return {};
            if (i > 0 && chosen[i]->box.left() - chosen[i - 1]->box.right() > height)
                text += QLatin1Char(' ');
            text += chosen[i]->reading.text;
        }
        texts.append(text);
    }
    return texts.join(QLatin1Char('\n'));
}

// The output is cleared on entry and on refusal, so a false result leaves no partial strokes. An
// empty list is accepted.
bool readStrokes(const QCborValue& arguments, QList<Stroke>* strokes, QString* reason) {
    strokes->clear();
    const auto refuse = [&](const char* why) {
        strokes->clear();
        *reason = QString::fromLatin1(why);
        return false;
    };
    if (!arguments.isMap() || !arguments.toMap().value(QStringLiteral("strokes")).isArray())
        return refuse("the argument is not a map with a list of strokes");
    const QCborArray list = arguments.toMap().value(QStringLiteral("strokes")).toArray();
    if (list.size() > kMaxStrokes)
        return refuse("too many strokes");
    qsizetype points = 0;
    for (const QCborValue& strokeValue : list) {
        if (!strokeValue.isArray())
            return refuse("a stroke is not a list of points");
        const QCborArray pointList = strokeValue.toArray();
        // The limit holds for all strokes together and is tested before this stroke's points are
        // copied.
        points += pointList.size();
        if (points > kMaxPoints)
            return refuse("too many points");
        Stroke stroke;
        stroke.reserve(pointList.size());
        for (const QCborValue& pointValue : pointList) {
            double x = 0, y = 0;
            if (!pointValue.isArray() || pointValue.toArray().size() != 2 || !readNumber(pointValue.toArray().at(0), &x) ||
                !readNumber(pointValue.toArray().at(1), &y))
                return refuse("a point is not two finite numbers");
            stroke.append(QPointF(x, y));
        }
        strokes->append(stroke);
    }
    return true;
}

namespace {

// Owns the recogniser and its one worker; answers arrive on the UI thread.
class Channel : public QObject {
public:
    Channel(engine::Messenger* messenger, const QString& modelPath)
        : QObject(messenger), recognizer_(std::make_shared<Recognizer>(modelPath)) {
        // One thread puts the jobs in sequence, which Recognizer relies on for its lazy open and
        // shared character.
        worker_.setMaxThreadCount(1);
        worker_.setExpiryTimeout(-1);
    }
    // Waits for running and queued jobs, so the worker cannot post to an object that is already
    // gone.
    ~Channel() override { worker_.waitForDone(); }

    void handle(const engine::MethodCall& call, engine::MethodResultCallback reply) {
        const QString& method = call.method;
        if (method == QLatin1String("available") || method == QLatin1String("ready") ||
            method == QLatin1String("download")) {
            run([recognizer = recognizer_] { return engine::MethodResult::success(recognizer->open()); }, std::move(reply));
            return;
        }
        if (method != QLatin1String("recognize")) {
            reply(engine::MethodResult::notImplemented());
            return;
        }
        QList<Stroke> strokes;
        QString reason;
        // Checked before queueing, so a malformed argument is refused without waiting for the
        // worker or needing the model.
        if (!readStrokes(call.arguments, &strokes, &reason)) {
            reply(engine::MethodResult::error(QStringLiteral("bad-argument"), reason));
            return;
        }
        run([recognizer = recognizer_, strokes] {
            // recognize() gives empty text when the model does not open; asking first lets the
            // caller tell that from unreadable strokes.
            if (!recognizer->open())
                return engine::MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("the handwriting model is missing"));
            return engine::MethodResult::success(recognizer->recognize(strokes));
        }, std::move(reply));
    }

private:
    template <typename Work>
    void run(Work work, engine::MethodResultCallback reply) {
        QPointer<Channel> self(this);
        // The callback is carried through the worker but called from the event queued to this
        // object, on the thread it belongs to.
        worker_.start([self, work = std::move(work), reply = std::move(reply)]() mutable {
            engine::MethodResult result = work();
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [reply = std::move(reply), result = std::move(result)] { reply(result); }, Qt::QueuedConnection);
        });
    }

    std::shared_ptr<Recognizer> recognizer_;
    QThreadPool worker_;
};

}  // namespace

void registerChannel(engine::PluginRegistrar* registrar, const QString& modelPath) {
    auto* channel = new Channel(registrar->messenger(), modelPath);
    // The messenger owns the channel as its QObject parent; the handler holds a guarded pointer,
    // so a call after the channel is destroyed gets the missing-plugin answer.
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(kChannel), [channel = QPointer<Channel>(channel)](const engine::MethodCall& call,
                                                                              engine::MethodResultCallback reply) {
            if (!channel) {
                reply(engine::MethodResult::missingPlugin());
                return;
            }
            channel->handle(call, std::move(reply));
        });
}

}  // namespace handwriting

void RegisterHandwritingPlugin(engine::PluginRegistrar* registrar) {
    handwriting::registerChannel(registrar, QString::fromLatin1(handwriting::kModelPath));
}

}  // namespace quillvane
