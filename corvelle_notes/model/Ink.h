#pragma once

#include "model/GeometryClip.h"
#include "model/LineStyle.h"
#include "model/NoteLayer.h"
#include "model/PenKind.h"
#include "model/RevisionList.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes::jsonfield {
class TextWriter;
}  // namespace notes::jsonfield

namespace notes {

// The named values of a new stroke, with their defaults:
//   Ink(points, color, width, {.z = page.nextZ(), .penStyle = "pen", .smooth = true})
// (designated members in this order).
struct InkOptions {
    qint64 z = 0;
    QString layerId = QStringLiteral("base");
    QString penStyle = QStringLiteral("ballpoint");
    bool smooth = false;
    QString linePattern = QStringLiteral("solid");
    QList<double> pressures{};
    QList<QPointF> nibs{};
    bool marker = false;
    bool cover = false;
    bool revealed = false;
    std::optional<QString> stickyId{};
    QList<GeometryClip> clips{};
    std::optional<QString> audioId{};
    std::optional<qint64> audioMs{};
    std::optional<QString> commentId{};
    std::optional<QString> liveId{};
};

// What a copy of a stroke (Ink::copy) changes on the way: the copy always has its own
// lists, the source's look, place, clips and links, and starts at revision 0.
struct InkCopyOptions {
    // Other samples for the copy (the pieces of a cut, a moved stroke); none keeps the
    // source's.
    std::optional<QList<QPointF>> points{};
    std::optional<QList<double>> pressures{};
    std::optional<QList<QPointF>> nibs{};
    // A comment targets one stroke by its comment id, so a piece of a stroke does not
    // carry it; an undo state or a page copy does.
    bool keepCommentId = true;
    // The live id only passes through a stroke moved in its own page; copies made for
    // undo or a copied page leave it out.
    bool keepLiveId = false;
};

// One stroke: samples, colour, width, pen kind and its links. Points, pressures and nibs
// are RevisionLists made once by the constructor. The revision counts every change that
// alters how the stroke looks or where it stands in the paint order: every real change
// through the lists, and every real change through setSmooth, setRevealed, setClips,
// setZ and setStickyId. The render caches compare it, so a cached picture never outlives
// an edit. The look (colour, width, pen style, pattern, marker, cover, audio link) never
// changes after construction: changing it means building a new stroke, usually from a
// changed JSON form. Strokes are shared objects (InkPtr) compared by identity.
class Ink final : public NoteLayer {
public:
    Ink(QList<QPointF> points, quint32 color, double width, InkOptions options = {});
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

    RevisionList<QPointF> points;
    RevisionList<double> pressures;
    RevisionList<QPointF> nibs;

    quint32 color() const { return color_; }  // ARGB, alpha in the top byte
    double width() const { return width_; }
    // The pen's stored name, and its kind (read from the name once, at construction).
    const QString& penStyle() const { return penStyle_; }
    PenKind penKind() const { return penKind_; }
    // The line pattern's stored name, and its style (read from the name once).
    const QString& linePattern() const { return linePattern_; }
    const LineStyle& lineStyle() const { return lineStyle_; }
    bool marker() const { return marker_; }
    bool cover() const { return cover_; }
    const std::optional<QString>& audioId() const { return audioId_; }
    std::optional<qint64> audioMs() const { return audioMs_; }
    const std::optional<QString>& liveId() const { return liveId_; }

    bool smooth() const { return smooth_; }
    void setSmooth(bool smooth);
    // A cover stroke the user tapped open; never stored.
    bool revealed() const { return revealed_; }
    void setRevealed(bool revealed);

    // Clip polygons in page coordinates.
    const QList<GeometryClip>& clips() const { return clips_; }
    void setClips(QList<GeometryClip> clips);

    // The stroke's name in comment targets ("ink:" + id); assignable, no revision change
    // (nothing painted depends on it).
    std::optional<QString> commentId;

    // Change counter of everything painted; never stored, 0 for a new or newly read
    // stroke.
    qint64 revision() const { return revision_; }
    // A number of this stroke object's own, never given to another stroke of the
    // process: caches that key by a stroke's identity use it, since an address can be
    // taken by a new stroke once the old one is gone.
    quint64 serial() const { return serial_; }

    // A new stroke with this one's values (see InkCopyOptions).
    std::shared_ptr<Ink> copy(InkCopyOptions options = {}) const;

    // A marker stroke, or a "permanent" stroke whose alpha is below 255, is multiplied
    // onto the paper with paperBlendOpacity (0.28 for markers, else alpha / 255).
    bool blendsWithPaper() const;
    double paperBlendOpacity() const;

    // The stored form, keys in the file's order.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // The text of the stored form, written straight from the stroke: the same bytes as
    // writing toJson(), without a tree of its points on the way.
    void writeJson(jsonfield::TextWriter& out) const;
    // Reads the stored form; a missing "p", "c" or "w" or a value of the wrong type fails
    // with a FormatError.
    static std::shared_ptr<Ink> fromJson(const boost::json::object& object);

private:
    quint32 color_;
    double width_;
    QString penStyle_;
    PenKind penKind_;
    QString linePattern_;
    LineStyle lineStyle_;
    bool smooth_;
    bool marker_;
    bool cover_;
    bool revealed_;
    std::optional<QString> audioId_;
    std::optional<qint64> audioMs_;
    std::optional<QString> liveId_;
    QList<GeometryClip> clips_;
    qint64 revision_ = 0;
    quint64 serial_;

    void placeChanged() override { ++revision_; }
};

using InkPtr = std::shared_ptr<Ink>;

}  // namespace notes
