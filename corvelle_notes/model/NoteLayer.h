#pragma once

#include <QString>
#include <optional>

namespace notes {

class Ink;
class NoteText;

// What strokes (Ink) and page objects (NoteText) have in common: the drawing layer they
// belong to, their stacking number within it and their link to a sticky note. The paint
// order and the page's layer rules treat both alike through this base; kind() tells
// them apart.
class NoteLayer {
public:
    enum class Kind { Ink, Text };

    virtual ~NoteLayer() = default;

    Kind kind() const { return kind_; }
    bool isInk() const { return kind_ == Kind::Ink; }
    bool isText() const { return kind_ == Kind::Text; }
    Ink* asInk();
    const Ink* asInk() const;
    NoteText* asText();
    const NoteText* asText() const;

    // The id of the drawing layer; never changes.
    const QString& layerId() const { return layerId_; }

    // Stacking number within the layer (the paint order notices changes by itself).
    qint64 z() const { return z_; }
    void setZ(qint64 z);
    // Id of the sticky note the item is attached to, or none.
    const std::optional<QString>& stickyId() const { return stickyId_; }
    void setStickyId(std::optional<QString> stickyId);

protected:
    NoteLayer(Kind kind, QString layerId, qint64 z, std::optional<QString> stickyId)
        : z_(z), stickyId_(std::move(stickyId)), kind_(kind), layerId_(std::move(layerId)) {}
    NoteLayer(const NoteLayer&) = default;
    NoteLayer& operator=(const NoteLayer&) = default;

    // Called after a setter changed z or the sticky link (not for an equal value), so
    // that an item whose caches depend on its place in the paint order can move its
    // revision.
    virtual void placeChanged() {}

private:
    qint64 z_ = 0;
    std::optional<QString> stickyId_;
    Kind kind_;
    QString layerId_;
};

}  // namespace notes
