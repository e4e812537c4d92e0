#pragma once

#include <QString>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// One drawing layer of a page. Strokes and page objects name their layer by its id; a
// hidden layer's items are not painted, a locked layer takes no new strokes or edits.
struct DrawingLayer {
    QString id;
    QString name;
    bool visible = true;
    bool locked = false;

    // {"id", "name", "visible", "locked"}, always all four, in this order.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // "id" and "name" must be texts; "visible" is false only for the literal false,
    // "locked" true only for the literal true.
    static DrawingLayer fromJson(const boost::json::object& object);

    friend bool operator==(const DrawingLayer&, const DrawingLayer&) = default;
};

}  // namespace notes
