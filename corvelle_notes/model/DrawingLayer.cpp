/*
 * Converts one drawing layer to and from JSON, with its strings built in the same storage as the
 * object.
 */
#include "model/DrawingLayer.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

json::object DrawingLayer::toJson() const {
    return toJson(json::storage_ptr());
}

json::object DrawingLayer::toJson(const json::storage_ptr& storage) const {
    json::object object(storage);
    object.reserve(4);
    object.emplace("id", toJsonString(id, storage));
    object.emplace("name", toJsonString(name, storage));
    object.emplace("visible", visible);
    object.emplace("locked", locked);
    return object;
}

DrawingLayer DrawingLayer::fromJson(const json::object& object) {
    DrawingLayer layer;
    layer.id = requireText(object, "id");
    layer.name = requireText(object, "name");
    // The two flags default in opposite directions: a record without either gives a visible,
    // unlocked layer, and so does one with 0 for both.
    layer.visible = isNotFalse(object, "visible");
    layer.locked = isTrue(object, "locked");
    return layer;
}

}  // namespace notes
