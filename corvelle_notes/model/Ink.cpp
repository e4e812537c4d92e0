/*
 * Keeps a pen stroke's points, style and links, and turns them to and from JSON. The setters raise
 * revision_ only when a value really changes, and the point, pressure and nib lists receive the
 * address of that same counter. copy() goes through the constructor, so a copy gets a serial of
 * its own. toJson and writeJson give the same members, one as a tree and the other as text, and
 * fromJson reads them back, so a new stored member has to be added to all three and to copy().
 */
#include "model/Ink.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <atomic>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

namespace {

// Counts up atomically from 1, so strokes made on different threads do not share a serial.
quint64 nextSerial() {
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

// penKindOf and lineStyleOf read the members penStyle_ and linePattern_, because the strings in
// options have been moved away by then. Members are initialized in the order the class declares
// them, whatever the order here, so penStyle_ must stay declared before penKind_ and linePattern_
// before lineStyle_.
Ink::Ink(QList<QPointF> points, quint32 color, double width, InkOptions options)
    : NoteLayer(Kind::Ink, std::move(options.layerId), options.z, std::move(options.stickyId)),
      points(std::move(points), &revision_),
      pressures(std::move(options.pressures), &revision_),
      nibs(std::move(options.nibs), &revision_),
      commentId(std::move(options.commentId)),
      color_(color),
      width_(width),
      penStyle_(std::move(options.penStyle)),
      penKind_(penKindOf(penStyle_)),
      linePattern_(std::move(options.linePattern)),
      lineStyle_(lineStyleOf(linePattern_)),
      smooth_(options.smooth),
      marker_(options.marker),
      cover_(options.cover),
      revealed_(options.revealed),
      audioId_(std::move(options.audioId)),
      audioMs_(options.audioMs),
      liveId_(std::move(options.liveId)),
      clips_(std::move(options.clips)),
      serial_(nextSerial()) {}

void Ink::setSmooth(bool smooth) {
    if (smooth_ == smooth)
        return;
    smooth_ = smooth;
    ++revision_;
}

void Ink::setRevealed(bool revealed) {
    if (revealed_ == revealed)
        return;
    revealed_ = revealed;
    ++revision_;
}

void Ink::setClips(QList<GeometryClip> clips) {
    // Compares the corners exactly, so even the smallest move raises the revision.
    if (clips_ == clips)
        return;
    clips_ = std::move(clips);
    ++revision_;
}

// Lists given in the options are moved into the copy, even when empty; the others are taken from
// this stroke. The comment and live ids are dropped unless asked for, while the audio link goes
// along. The fields must be named in the order InkOptions declares them, as designated
// initializers require.
std::shared_ptr<Ink> Ink::copy(InkCopyOptions options) const {
    return std::make_shared<Ink>(options.points ? std::move(*options.points) : points.items(), color_, width_,
                                 InkOptions{
                                     .z = z(),
                                     .layerId = layerId(),
                                     .penStyle = penStyle_,
                                     .smooth = smooth_,
                                     .linePattern = linePattern_,
                                     .pressures = options.pressures ? std::move(*options.pressures) : pressures.items(),
                                     .nibs = options.nibs ? std::move(*options.nibs) : nibs.items(),
                                     .marker = marker_,
                                     .cover = cover_,
                                     .revealed = revealed_,
                                     .stickyId = stickyId(),
                                     .clips = clips_,
                                     .audioId = audioId_,
                                     .audioMs = audioMs_,
                                     .commentId = options.keepCommentId ? commentId : std::nullopt,
                                     .liveId = options.keepLiveId ? liveId_ : std::nullopt,
                                 });
}

// The top byte of the colour is its alpha: a permanent pen at 0xFF000000 gives false, at
// 0x80000000 true. Other pen kinds give false even when translucent, unless the stroke is a
// marker.
bool Ink::blendsWithPaper() const {
    if (marker_)
        return true;
    return penKind_ == PenKind::permanent && (color_ >> 24) < 255;
}

// A marker gets 0.28 whatever its colour's alpha; otherwise an alpha of 128 gives 128 / 255, about
// 0.5.
double Ink::paperBlendOpacity() const {
    if (marker_)
        return 0.28;
    return double(color_ >> 24) / 255.0;
}

namespace {

json::array pointsArray(const QList<QPointF>& points, const json::storage_ptr& storage) {
    json::array array(storage);
    array.reserve(std::size_t(points.size()));
    for (const QPointF& p : points)
        array.emplace_back(pointArray(p, storage));
    return array;
}

QList<QPointF> readPoints(const json::array& array, std::string_view what) {
    QList<QPointF> points;
    points.reserve(qsizetype(array.size()));
    for (const json::value& element : array)
        points.append(toPoint(element, what));
    return points;
}

}  // namespace

json::object Ink::toJson() const {
    return toJson(json::storage_ptr());
}

// Optional members are left out when unset, as are empty clips and nibs, while pressures are
// written even when empty. revealed_ is not written, so a stroke read back has the default of
// InkOptions.
json::object Ink::toJson(const json::storage_ptr& storage) const {
    json::object object(storage);
    object.reserve(18);
    if (liveId_)
        object.emplace("liveId", toJsonString(*liveId_, storage));
    if (commentId)
        object.emplace("commentId", toJsonString(*commentId, storage));
    if (audioId_)
        object.emplace("audioId", toJsonString(*audioId_, storage));
    if (audioMs_)
        object.emplace("audioMs", std::int64_t(*audioMs_));
    if (stickyId())
        object.emplace("stickyId", toJsonString(*stickyId(), storage));
    if (!clips_.isEmpty()) {
        // Uses the object's storage, so the move below passes the memory on; Boost.JSON copies the
        // elements when the storages differ.
        json::array array(storage);
        array.reserve(std::size_t(clips_.size()));
        for (const GeometryClip& clip : clips_)
            array.emplace_back(clip.toJson(storage));
        object.emplace("clips", std::move(array));
    }
    object.emplace("z", std::int64_t(z()));
    object.emplace("layerId", toJsonString(layerId(), storage));
    object.emplace("p", pointsArray(points.items(), storage));
    // Widened from unsigned, so 0xFF000000 is written as 4278190080 and not as a negative number.
    object.emplace("c", std::int64_t(color_));
    object.emplace("w", width_);
    object.emplace("m", marker_);
    object.emplace("penStyle", toJsonString(penStyle_, storage));
    object.emplace("smooth", smooth_);
    object.emplace("linePattern", toJsonString(linePattern_, storage));
    json::array pressureArray(storage);
    pressureArray.reserve(std::size_t(pressures.size()));
    for (double pressure : pressures)
        pressureArray.emplace_back(pressure);
    object.emplace("pressures", std::move(pressureArray));
    if (!nibs.isEmpty())
        object.emplace("nibs", pointsArray(nibs.items(), storage));
    object.emplace("cover", cover_);
    return object;
}

// Writes the text directly, building JSON values only for the clips. Order and conditions have to
// follow toJson, or the two outputs differ.
void Ink::writeJson(jsonfield::TextWriter& out) const {
    // The members of toJson, in its order.
    bool first = true;
    // Puts a separator before each member but the first; which one comes first depends on the
    // optional members that are set.
    const auto key = [&out, &first](json::string_view name) {
        if (!first)
            out.separator();
        first = false;
        out.key(name);
    };
    out.beginObject();
    if (liveId_) {
        key("liveId");
        out.text(*liveId_);
    }
    if (commentId) {
        key("commentId");
        out.text(*commentId);
    }
    if (audioId_) {
        key("audioId");
        out.text(*audioId_);
    }
    if (audioMs_) {
        key("audioMs");
        out.integer(std::int64_t(*audioMs_));
    }
    if (stickyId()) {
        key("stickyId");
        out.text(*stickyId());
    }
    if (!clips_.isEmpty()) {
        key("clips");
        out.beginArray();
        for (qsizetype i = 0; i < clips_.size(); ++i) {
            if (i > 0)
                out.separator();
            out.value(clips_[i].toJson(json::storage_ptr()));
        }
        out.endArray();
    }
    key("z");
    out.integer(std::int64_t(z()));
    key("layerId");
    out.text(layerId());
    key("p");
    out.points(points.items());
    key("c");
    out.integer(std::int64_t(color_));
    key("w");
    out.number(width_);
    key("m");
    out.boolean(marker_);
    key("penStyle");
    out.text(penStyle_);
    key("smooth");
    out.boolean(smooth_);
    key("linePattern");
    out.text(linePattern_);
    key("pressures");
    out.numbers(pressures.items());
    if (!nibs.isEmpty()) {
        key("nibs");
        out.points(nibs.items());
    }
    key("cover");
    out.boolean(cover_);
    out.endObject();
}

// Reads p, c and w through the require functions; the other members may be absent and then keep
// the default of InkOptions or get the fallback given here, such as 0 for z.
std::shared_ptr<Ink> Ink::fromJson(const json::object& object) {
    InkOptions options;
    options.liveId = optionalText(object, "liveId");
    options.commentId = optionalText(object, "commentId");
    options.audioId = optionalText(object, "audioId");
    options.audioMs = optionalInteger(object, "audioMs");
    options.stickyId = optionalText(object, "stickyId");
    if (const json::array* clips = optionalArray(object, "clips")) {
        for (const json::value& element : *clips) {
            // An element that is not an object is skipped, whereas a malformed corner inside one
            // makes GeometryClip::fromJson fail.
            if (const json::object* clip = element.if_object())
                options.clips.append(GeometryClip::fromJson(*clip));
        }
    }
    options.z = integerOr(object, "z", 0);
    if (std::optional<QString> layer = optionalText(object, "layerId"))
        options.layerId = std::move(*layer);
    QList<QPointF> points = readPoints(requireArray(object, "p"), "p");
    const quint32 color = requireColor(object, "c");
    const double width = requireNumber(object, "w");
    options.marker = isTrue(object, "m");
    if (std::optional<QString> penStyle = optionalText(object, "penStyle"))
        options.penStyle = std::move(*penStyle);
    options.smooth = isTrue(object, "smooth");
    if (std::optional<QString> pattern = optionalText(object, "linePattern"))
        options.linePattern = std::move(*pattern);
    if (const json::array* pressures = optionalArray(object, "pressures")) {
        options.pressures.reserve(qsizetype(pressures->size()));
        for (const json::value& element : *pressures)
            options.pressures.append(toNumber(element, "pressures"));
    }
    if (const json::array* nibs = optionalArray(object, "nibs"))
        options.nibs = readPoints(*nibs, "nibs");
    options.cover = isTrue(object, "cover");
    return std::make_shared<Ink>(std::move(points), color, width, std::move(options));
}

}  // namespace notes
