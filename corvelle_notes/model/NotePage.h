#pragma once

#include "model/DraftingAid.h"
#include "model/DrawingLayer.h"
#include "model/Ink.h"
#include "model/LayerOrderCache.h"
#include "model/NoteText.h"
#include "model/ObjectComment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// The named values of a new page, with their defaults (designated members in this
// order). The lists are taken as they are (shared items, no copies).
struct NotePageOptions {
    std::optional<QString> id{};  // none: a new id
    QString paper = QStringLiteral("grid");
    double ruleSpacing = 32;
    double ruleWidth = 0.8;
    quint32 ruleColor = 0xFFE2E8E3;
    bool whiteboard = false;
    double width = 800;
    double height = 1132;
    std::optional<QByteArray> image{};
    std::optional<qint64> pdfPage{};
    QList<InkPtr> ink{};
    QList<NoteTextPtr> texts{};
    bool bookmark = false;
    std::optional<qint64> bookmarkColor{};
    QString memo{};
    QList<ObjectCommentPtr> comments{};
    QString searchText{};
    QString searchFingerprint{};
    QList<DrawingLayer> drawingLayers{};  // empty: the one layer "base" named "レイヤー1"
    QString activeLayerId = QStringLiteral("base");
    QList<DraftingAid> draftingAids{};
};

// One page of a notebook: paper, size and background, strokes, page objects, comments,
// drafting aids, drawing layers, flag, memo and stored search text. The lists are owned
// by the page and changed in place on the UI thread; the paint order notices every
// change at its next use.
//
// The constructor keeps these true (and no operation removes a layer): there is at
// least one layer, the active layer exists, and every item names an existing layer.
class NotePage {
public:
    static constexpr quint32 kDefaultFlagColor = 0xFFC49B30;

    explicit NotePage(NotePageOptions options = {});
    NotePage(const NotePage&) = delete;
    NotePage& operator=(const NotePage&) = delete;
    ~NotePage();

    QString id;
    QString paper;
    double ruleSpacing;
    double ruleWidth;
    quint32 ruleColor;
    bool whiteboard;
    double width;
    double height;
    std::optional<QByteArray> image;  // encoded image bytes
    std::optional<qint64> pdfPage;    // 1-based page of the notebook's PDF
    QList<InkPtr> ink;
    QList<NoteTextPtr> texts;
    QList<ObjectCommentPtr> comments;
    QList<DraftingAid> draftingAids;
    QList<DrawingLayer> drawingLayers;
    QString activeLayerId;
    bool bookmark;
    std::optional<qint64> bookmarkColor;  // none: the default flag colour
    QString memo;
    QString searchText;
    QString searchFingerprint;

    // Layer rules. activeLayer throws std::logic_error when no layer has the active id
    // (which the page's invariants rule out).
    const DrawingLayer& activeLayer() const;
    bool canWrite() const;
    bool canEdit(const NoteLayer& item) const;
    bool isVisible(const NoteLayer& item) const;

    // Paint order: the items of visible layers, back to front. Without a live stroke
    // the cached list is shared, not copied; with one, a new list each call.
    QList<NoteLayer*> layers() const;
    QList<NoteLayer*> orderedLayers(const Ink* live = nullptr) const;
    // The stacking number for a new stroke or object: above every visible item.
    qint64 nextZ() const;
    // Puts the object, and for a sticky note everything attached to it (in its previous
    // order), on top of its layer.
    void bringForward(NoteText& object);
    const LayerOrderCache& orderCache() const { return orderCache_; }

    // An independent deep copy (for undo and duplicates): new strokes (revision 0,
    // without liveId), objects, comments and layers; images and photos shared.
    std::shared_ptr<NotePage> copy() const;
    // The same copy without strokes (its ink is empty), for callers that fill in strokes
    // of their own.
    std::shared_ptr<NotePage> copyWithoutInk() const;

    // The stored form. With includeImages false the image and every object's photo are
    // written as null; with includeInk false "ink" is written as [].
    boost::json::object toJson(bool includeImages = true, bool includeInk = true) const;
    boost::json::object toJson(bool includeImages, bool includeInk,
                               const boost::json::storage_ptr& storage) const;
    // Reads the stored form with its defaults and clamps, then repairs it like the
    // constructor. Fails with a FormatError (no "ink" array, a value of the wrong type,
    // broken base64, a failing stroke, object, comment or layer).
    static std::shared_ptr<NotePage> fromJson(const boost::json::object& object);

private:
    mutable LayerOrderCache orderCache_;
};

using NotePagePtr = std::shared_ptr<NotePage>;

}  // namespace notes
