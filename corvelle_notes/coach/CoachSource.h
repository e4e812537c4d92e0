#pragma once

#include <QString>
#include <boost/json/object.hpp>

namespace notes {

// What a study-coach question is about: the notebook and page, the name the user sees
// for the material, and the material text sent with the question (empty for questions
// built in the editor).
struct CoachSource {
    QString noteId;
    QString pageId;
    QString label;
    QString text;

    // {"noteId", "pageId", "label", "text"}, in this order.
    boost::json::object toJson() const;
    // Reads the same four keys; a missing key or one that is not a text fails with a
    // FormatError.
    static CoachSource fromJson(const boost::json::object& object);

    bool operator==(const CoachSource&) const = default;
};

}  // namespace notes
