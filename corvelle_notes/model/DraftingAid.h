#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// One drafting aid placed on a page (ruler, protractor, compass or a set square). The
// page keeps them as records; the writing aids give them their geometry.
struct DraftingAid {
    qint64 id = 0;
    QString kind = QStringLiteral("ruler");  // "ruler", "protractor", "compass", "triangle45", "triangle30"
    double x = 400;
    double y = 566;
    double length = 180;
    double angle = 0;
    double sweep = 1.5707963267948966;
    std::optional<double> reference;

    // "id", "kind", "x", "y", "length", "angle", "sweep", and "reference" only when set.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // Forgiving: unknown kinds read as "ruler", numbers that are missing or not finite
    // take their defaults, the length is clamped to 12 .. 4800. Only an "id" that is
    // neither a number nor absent or null fails (FormatError).
    static DraftingAid fromJson(const boost::json::object& object);

    friend bool operator==(const DraftingAid&, const DraftingAid&) = default;
};

// Gives every aid whose id an earlier aid of the list already holds a fresh id: the
// largest id of the list + 1, then onward. Ids that are unique stay. Pages run it on
// reading, since aids without an id (0) or with fractional ids can coincide.
void makeAidIdsUnique(QList<DraftingAid>& aids);

}  // namespace notes
