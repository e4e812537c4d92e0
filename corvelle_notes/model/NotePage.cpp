/*
 * Builds and repairs a notebook page, answers what may be changed on it, manages stacking numbers
 * and converts the page to and from JSON. Pages that are read or copied also pass through the
 * constructor, which supplies missing layers, an existing active layer and first stacking numbers;
 * the other methods rely on these. Copies are made through the JSON form, with images, and in
 * copy() also strokes and charts, carried over directly. Paint order and highest number come from
 * orderCache_, which is handed the page at each call.
 */
#include "model/NotePage.h"

#include "model/Ids.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

namespace {

// The same text as the default activeLayerId in NotePageOptions, so a default page finds its
// active layer without repair.
const QString& baseLayerId() {
    static const QString id = QStringLiteral("base");
    return id;
}

}  // namespace

NotePage::NotePage(NotePageOptions options)
    : id(options.id ? std::move(*options.id) : newId()),
      paper(std::move(options.paper)),
      ruleSpacing(options.ruleSpacing),
      ruleWidth(options.ruleWidth),
      ruleColor(options.ruleColor),
      whiteboard(options.whiteboard),
      width(options.width),
      height(options.height),
      image(std::move(options.image)),
      pdfPage(options.pdfPage),
      ink(std::move(options.ink)),
      texts(std::move(options.texts)),
      comments(std::move(options.comments)),
      draftingAids(std::move(options.draftingAids)),
      drawingLayers(std::move(options.drawingLayers)),
      activeLayerId(std::move(options.activeLayerId)),
      bookmark(options.bookmark),
      bookmarkColor(options.bookmarkColor),
      memo(std::move(options.memo)),
      searchText(std::move(options.searchText)),
      searchFingerprint(std::move(options.searchFingerprint)) {
    // Must come first: items on "base" then find their layer, and first() below has an element to
    // return.
    if (drawingLayers.isEmpty())
        drawingLayers.append(DrawingLayer{baseLayerId(), QStringLiteral("レイヤー1")});

    // One layer per missing id, in the order of first use: objects first, then strokes.
    QSet<QString> known;
    known.reserve(drawingLayers.size());
    for (const DrawingLayer& layer : drawingLayers)
        known.insert(layer.id);
    // Objects on "a" and strokes on "b" and "a" append "a", then "b", behind the layers already
    // listed; known keeps the second "a" from adding another.
    auto ensureLayer = [&](const QString& layerId) {
        if (known.contains(layerId))
            return;
        known.insert(layerId);
        drawingLayers.append(DrawingLayer{layerId, QStringLiteral("レイヤー")});
    };
    for (const NoteTextPtr& text : texts)
        ensureLayer(text->layerId());
    for (const InkPtr& stroke : ink)
        ensureLayer(stroke->layerId());

    // An existing active layer is kept even if hidden or locked. An unknown id goes to the first
    // visible, unlocked layer, or to the first of all when there is none, and canWrite() is then
    // false.
    if (!known.contains(activeLayerId)) {
        const auto writable = std::find_if(drawingLayers.cbegin(), drawingLayers.cend(),
                                           [](const DrawingLayer& layer) { return layer.visible && !layer.locked; });
        activeLayerId = writable != drawingLayers.cend() ? writable->id : drawingLayers.first().id;
    }

    // Items without stacking numbers: objects beneath strokes, each in list order.
    const bool anyItem = !texts.isEmpty() || !ink.isEmpty();
    // One number other than 0 leaves all items as they are. With two objects and three strokes at
    // 0, the objects get 1 and 2, the strokes 3 to 5. The items are shared with whoever passed
    // them in, who sees the new numbers too.
    const bool allZero = std::all_of(texts.cbegin(), texts.cend(), [](const NoteTextPtr& t) { return t->z() == 0; }) &&
                         std::all_of(ink.cbegin(), ink.cend(), [](const InkPtr& s) { return s->z() == 0; });
    if (anyItem && allZero) {
        qint64 next = 1;
        for (const NoteTextPtr& text : texts)
            text->setZ(next++);
        for (const InkPtr& stroke : ink)
            stroke->setZ(next++);
    }
}

NotePage::~NotePage() = default;

const DrawingLayer& NotePage::activeLayer() const {
    for (const DrawingLayer& layer : drawingLayers) {
        if (layer.id == activeLayerId)
            return layer;
    }
    // activeLayerId and drawingLayers are public, so code that changes either must keep them
    // matched, or canWrite() and canEdit() throw from here.
    throw std::logic_error("Active layer missing");
}

bool NotePage::canWrite() const {
    const DrawingLayer& layer = activeLayer();
    return layer.visible && !layer.locked;
}

bool NotePage::canEdit(const NoteLayer& item) const {
    if (!canWrite() || item.layerId() != activeLayerId)
        return false;
    // Only objects carry a lock of their own; a stroke is governed by its layer alone.
    if (const NoteText* text = item.asText())
        return !text->locked;
    return true;
}

bool NotePage::isVisible(const NoteLayer& item) const {
    return std::any_of(drawingLayers.cbegin(), drawingLayers.cend(), [&](const DrawingLayer& layer) {
        return layer.visible && layer.id == item.layerId();
    });
}

QList<NoteLayer*> NotePage::layers() const {
    // The returned pointers do not own the items; they hold only while the page's lists, or
    // another owner, keep the items alive.
    return orderCache_.layers(*this, nullptr);
}

QList<NoteLayer*> NotePage::orderedLayers(const Ink* live) const {
    return orderCache_.layers(*this, live);
}

qint64 NotePage::nextZ() const {
    return orderCache_.maxZ(*this) + 1;
}

void NotePage::bringForward(NoteText& object) {
    // An object already above everything else stays where it is: its order cannot change,
    // and the cached paint order is kept (typing brings the edited box forward at every
    // keystroke).
    if (!object.isStickyNote()) {
        // The comparison is strict: an object at 5 beside another item at 5 does not count as on
        // top and is renumbered.
        bool alone = true;
        for (const InkPtr& stroke : ink)
            alone = alone && stroke->z() < object.z();
        for (const NoteTextPtr& text : texts)
            alone = alone && (text.get() == &object || text->z() < object.z());
        if (alone)
            return;
    }
    // A sticky note gets here even when it is already on top, because its attached items must
    // still end up above it.
    object.setZ(nextZ());
    if (!object.isStickyNote())
        return;
    QList<NoteLayer*> attached;
    for (const InkPtr& stroke : ink) {
        if (stroke->stickyId() == object.id())
            attached.append(stroke.get());
    }
    for (const NoteTextPtr& text : texts) {
        // The note itself is left out, so it cannot be raised a second time. Only direct links
        // count; items attached to an attached note are not followed.
        if (text.get() != &object && text->stickyId() == object.id())
            attached.append(text.get());
    }
    // Among equal numbers the collected order stands: strokes before objects.
    std::stable_sort(attached.begin(), attached.end(),
                     [](const NoteLayer* a, const NoteLayer* b) { return a->z() < b->z(); });
    // The number is asked for anew each time, so it counts the item just raised. On visible layers
    // whose highest number is 9, the note takes 10 and items at 3 and 7 take 11 and 12.
    for (NoteLayer* item : attached)
        item->setZ(nextZ());
}

std::shared_ptr<NotePage> NotePage::copy() const {
    std::shared_ptr<NotePage> page = copyWithoutInk();
    page->ink.reserve(ink.size());
    // These strokes bypass the constructor's layer repair; their layers are there already because
    // drawingLayers came across with the JSON form.
    for (const InkPtr& source : ink) {
        page->ink.append(source->copy());
    }
    // Objects are paired by position, which relies on toJson() and fromJson() keeping the order of
    // texts.
    for (qsizetype i = 0; i < texts.size() && i < page->texts.size(); ++i) {
        if (texts[i]->chart)
            page->texts[i]->chart = JsonMap(json::object(texts[i]->chart->object()));
    }
    return page;
}

std::shared_ptr<NotePage> NotePage::copyWithoutInk() const {
    // A field absent from toJson() or fromJson() would be lost in copies and undo as well, and
    // fromJson()'s clamps apply here too. The id is carried over, so a duplicate needs a new one
    // from the caller. Leaving images out spares a base64 round trip; they are put back below.
    std::shared_ptr<NotePage> page = fromJson(toJson(false, false));
    page->image = image;
    for (qsizetype i = 0; i < texts.size() && i < page->texts.size(); ++i)
        page->texts[i]->photo = texts[i]->photo;
    return page;
}

json::object NotePage::toJson(bool includeImages, bool includeInk) const {
    return toJson(includeImages, includeInk, json::storage_ptr());
}

json::object NotePage::toJson(bool includeImages, bool includeInk, const json::storage_ptr& storage) const {
    json::object object(storage);
    // 21 keys with both comments and draftingAids, 19 without them.
    object.reserve(21);
    object.emplace("id", toJsonString(id, storage));
    object.emplace("paper", toJsonString(paper, storage));
    object.emplace("ruleSpacing", ruleSpacing);
    object.emplace("ruleWidth", ruleWidth);
    // Widened so that Boost.JSON stores a signed 64-bit number: the default 0xFFE2E8E3 becomes
    // 4293060835.
    object.emplace("ruleColor", std::int64_t(ruleColor));
    object.emplace("whiteboard", whiteboard);
    object.emplace("width", width);
    object.emplace("height", height);
    // Null stands both for a page without an image and for one left out on request; a reader
    // cannot tell them apart.
    if (image && includeImages)
        object.emplace("image", base64String(*image, storage));
    else
        object.emplace("image", nullptr);
    if (pdfPage)
        object.emplace("pdfPage", std::int64_t(*pdfPage));
    else
        object.emplace("pdfPage", nullptr);
    // Built on the object's own storage, since Boost.JSON moves an array only between equal
    // storages and otherwise copies its elements.
    json::array strokes(storage);
    if (includeInk) {
        strokes.reserve(std::size_t(ink.size()));
        for (const InkPtr& stroke : ink)
            strokes.emplace_back(stroke->toJson(storage));
    }
    // Written even when empty, because fromJson() requires the array.
    object.emplace("ink", std::move(strokes));
    json::array objects(storage);
    objects.reserve(std::size_t(texts.size()));
    for (const NoteTextPtr& text : texts)
        objects.emplace_back(text->toJson(includeImages, storage));
    object.emplace("texts", std::move(objects));
    object.emplace("bookmark", bookmark);
    if (bookmarkColor)
        object.emplace("bookmarkColor", std::int64_t(*bookmarkColor));
    else
        object.emplace("bookmarkColor", nullptr);
    object.emplace("memo", toJsonString(memo, storage));
    if (!comments.isEmpty()) {
        json::array array(storage);
        array.reserve(std::size_t(comments.size()));
        for (const ObjectCommentPtr& comment : comments)
            array.emplace_back(comment->toJson(storage));
        object.emplace("comments", std::move(array));
    }
    object.emplace("searchText", toJsonString(searchText, storage));
    object.emplace("searchFingerprint", toJsonString(searchFingerprint, storage));
    json::array layerArray(storage);
    layerArray.reserve(std::size_t(drawingLayers.size()));
    for (const DrawingLayer& layer : drawingLayers)
        layerArray.emplace_back(layer.toJson(storage));
    object.emplace("drawingLayers", std::move(layerArray));
    object.emplace("activeLayerId", toJsonString(activeLayerId, storage));
    // Like comments, left out when empty; fromJson() then leaves the list empty.
    if (!draftingAids.isEmpty()) {
        json::array array(storage);
        array.reserve(std::size_t(draftingAids.size()));
        for (const DraftingAid& aid : draftingAids)
            array.emplace_back(aid.toJson(storage));
        object.emplace("draftingAids", std::move(array));
    }
    return object;
}

std::shared_ptr<NotePage> NotePage::fromJson(const json::object& object) {
    NotePageOptions options;
    options.id = optionalText(object, "id");
    options.paper = textOr(object, "paper", QStringLiteral("grid"));
    // A missing value takes the default, one out of range the nearest bound: no spacing gives 32,
    // 2 gives 8 and 200 gives 120.
    options.ruleSpacing = std::clamp(numberOr(object, "ruleSpacing", 32), 8.0, 120.0);
    options.ruleWidth = std::clamp(numberOr(object, "ruleWidth", 0.8), 0.2, 4.0);
    options.ruleColor = colorOr(object, "ruleColor", 0xFFE2E8E3);
    options.whiteboard = isTrue(object, "whiteboard");
    options.width = std::clamp(numberOr(object, "width", 800), 300.0, 2400.0);
    options.height = std::clamp(numberOr(object, "height", 1132), 300.0, 2400.0);
    options.image = optionalBase64(object, "image");
    options.pdfPage = optionalInteger(object, "pdfPage");
    const json::array& strokes = requireArray(object, "ink");
    options.ink.reserve(qsizetype(strokes.size()));
    for (const json::value& element : strokes)
        options.ink.append(Ink::fromJson(toObject(element, "ink")));
    if (const json::array* objects = optionalArray(object, "texts")) {
        options.texts.reserve(qsizetype(objects->size()));
        for (const json::value& element : *objects)
            options.texts.append(NoteText::fromJson(toObject(element, "texts")));
    }
    options.bookmark = isTrue(object, "bookmark");
    // Any other kind of value, such as text or 3.5, is ignored and leaves the default flag colour
    // instead of failing the page.
    if (const json::value* value = find(object, "bookmarkColor"); value != nullptr && value->is_int64())
        options.bookmarkColor = value->get_int64();
    options.memo = textOr(object, "memo", QString());
    if (const json::array* comments = optionalArray(object, "comments")) {
        options.comments.reserve(qsizetype(comments->size()));
        for (const json::value& element : *comments)
            options.comments.append(ObjectComment::fromJson(toObject(element, "comments")));
    }
    options.searchText = textOr(object, "searchText", QString());
    options.searchFingerprint = textOr(object, "searchFingerprint", QString());
    if (const json::array* layers = optionalArray(object, "drawingLayers")) {
        options.drawingLayers.reserve(qsizetype(layers->size()));
        for (const json::value& element : *layers)
            options.drawingLayers.append(DrawingLayer::fromJson(toObject(element, "drawingLayers")));
    }
    options.activeLayerId = textOr(object, "activeLayerId", baseLayerId());
    if (const json::array* aids = optionalArray(object, "draftingAids")) {
        for (const json::value& element : *aids) {
            // An element that is not an object is skipped here, whereas in the other lists it
            // fails the whole page.
            if (const json::object* aid = element.if_object())
                options.draftingAids.append(DraftingAid::fromJson(*aid));
        }
        makeAidIdsUnique(options.draftingAids);
    }
    // Layer ids are not checked while reading; the constructor repairs them once all the lists are
    // there.
    return std::make_shared<NotePage>(std::move(options));
}

}  // namespace notes
