/*
 * Builds page comments and carries them to and from JSON. toJson leaves out images, drawing,
 * anchor and card position when they are absent, and fromJson reads such gaps back as empty or
 * none, so both directions must stay in step. fromJson collects most values in an
 * ObjectCommentOptions and passes them to the constructor, which settles the id. Its handling of
 * bad input differs by member: some values are dropped or replaced by a default, others go
 * straight to the converting helpers.
 */
#include "model/ObjectComment.h"

#include "model/Ids.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/Whitespace.h"

#include <cmath>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

// An id given in the options is kept, so a comment read from JSON stays the same comment; newId()
// runs only when there is none. The options arrive by value, so the moves empty only this copy.
ObjectComment::ObjectComment(std::optional<QPointF> anchor, QStringList targets, QString text,
                             ObjectCommentOptions options)
    : targets(std::move(targets)),
      anchor(anchor),
      text(std::move(text)),
      color(options.color),
      cardPosition(options.cardPosition),
      offset(options.offset),
      width(options.width),
      height(options.height),
      images(std::move(options.images)),
      drawing(std::move(options.drawing)),
      id_(options.id ? std::move(*options.id) : newId()) {}

// Anchor, targets, colour, position and size do not count: a card that merely points at items is
// still empty.
bool ObjectComment::isEmpty() const {
    return isBlank(text) && images.isEmpty() && drawing.isEmpty();
}

json::object ObjectComment::toJson() const {
    return toJson(json::storage_ptr());
}

json::object ObjectComment::toJson(const json::storage_ptr& storage) const {
    json::object object(storage);
    // Twelve is the member count with all four optional members present, so the object need not
    // grow while it is filled.
    object.reserve(12);
    object.emplace("id", toJsonString(id_, storage));
    object.emplace("width", width);
    object.emplace("height", height);
    if (!images.isEmpty()) {
        // The arrays use the object's own storage; Boost.JSON moves a container cheaply only
        // between equal storages and otherwise copies its elements.
        json::array array(storage);
        array.reserve(std::size_t(images.size()));
        for (const QString& image : images)
            array.emplace_back(toJsonString(image, storage));
        object.emplace("images", std::move(array));
    }
    if (!drawing.isEmpty()) {
        json::array array(storage);
        array.reserve(std::size_t(drawing.size()));
        for (const InkPtr& stroke : drawing)
            array.emplace_back(stroke->toJson(storage));
        object.emplace("drawing", std::move(array));
    }
    if (anchor)
        object.emplace("anchor", pointArray(*anchor, storage));
    if (cardPosition)
        object.emplace("cardPosition", pointArray(*cardPosition, storage));
    // Unlike images and drawing, the targets are written even when the list is empty.
    json::array targetArray(storage);
    targetArray.reserve(std::size_t(targets.size()));
    for (const QString& target : targets)
        targetArray.emplace_back(toJsonString(target, storage));
    object.emplace("targets", std::move(targetArray));
    object.emplace("text", toJsonString(text, storage));
    // The 64-bit integer keeps the colour positive: 0xFF3E5D83 is written as 4282277251.
    object.emplace("color", std::int64_t(color));
    object.emplace("dx", offset.x());
    object.emplace("dy", offset.y());
    return object;
}

namespace {

// The parser stores 3 as an integer and 3.5 as a double, so all the numeric kinds have to be
// accepted.
bool isNumber(const json::value& value) {
    return value.is_int64() || value.is_uint64() || value.is_double();
}

// A number member whose overflowing value (such as 1e400) reads as the default, so that a
// card with a broken size or offset keeps the notebook readable; a wrong type still fails.
double finiteOr(const json::object& object, std::string_view key, double fallback) {
    const json::value* value = find(object, key);
    // Only a double can be infinite; integers, missing members and wrong types go on to numberOr.
    if (value != nullptr && value->is_double() && !std::isfinite(value->get_double()))
        return fallback;
    return numberOr(object, key, fallback);
}

}  // namespace

std::shared_ptr<ObjectComment> ObjectComment::fromJson(const json::object& object) {
    ObjectCommentOptions options;
    options.id = optionalText(object, "id");
    options.width = finiteOr(object, "width", 260);
    options.height = finiteOr(object, "height", 180);
    if (const json::array* images = optionalArray(object, "images")) {
        for (const json::value& element : *images) {
            // Entries that are not strings are skipped, so the list may come out shorter than the
            // stored one.
            if (const json::string* image = element.if_string())
                options.images.append(fromJsonString(*image));
        }
    }
    if (const json::array* drawing = optionalArray(object, "drawing")) {
        options.drawing.reserve(qsizetype(drawing->size()));
        for (const json::value& element : *drawing)
            options.drawing.append(Ink::fromJson(toObject(element, "drawing")));
    }
    std::optional<QPointF> anchor;
    if (const json::value* value = find(object, "anchor")) {
        const json::array* array = value->if_array();
        // Any other shape than a two-element array leaves the comment without an anchor.
        if (array != nullptr && array->size() == 2)
            anchor = toPoint(*value, "anchor");
    }
    if (const json::value* value = find(object, "cardPosition")) {
        const json::array* array = value->if_array();
        // Both elements are checked first because to_number throws on a value that is not a
        // number; a position such as ["a", 5] is dropped and the comment is still read.
        if (array != nullptr && array->size() == 2 && isNumber((*array)[0]) && isNumber((*array)[1])) {
            const double x = (*array)[0].to_number<double>();
            const double y = (*array)[1].to_number<double>();
            if (std::isfinite(x) && std::isfinite(y))
                options.cardPosition = QPointF(x, y);
        }
    }
    QStringList targets;
    if (const json::array* array = optionalArray(object, "targets")) {
        for (const json::value& element : *array) {
            if (const json::string* target = element.if_string())
                targets.append(fromJsonString(*target));
        }
    }
    QString text = textOr(object, "text", QString());
    options.color = colorOr(object, "color", 0xFF3E5D83);
    options.offset = QPointF(finiteOr(object, "dx", 0), finiteOr(object, "dy", 0));
    return std::make_shared<ObjectComment>(anchor, std::move(targets), std::move(text),
                                           std::move(options));
}

}  // namespace notes
