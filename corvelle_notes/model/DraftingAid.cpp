/*
 * Converts drafting aids to and from JSON and repairs clashing ids in a list. Writing puts the
 * object and its strings in the caller's storage; reading starts from a default aid and replaces
 * what the record holds in usable form. Reading sees one aid at a time, so id clashes are settled
 * afterwards over the whole list.
 */
#include "model/DraftingAid.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

json::object DraftingAid::toJson() const {
    return toJson(json::storage_ptr());
}

json::object DraftingAid::toJson(const json::storage_ptr& storage) const {
    json::object object(storage);
    object.reserve(8);
    object.emplace("id", std::int64_t(id));
    object.emplace("kind", toJsonString(kind, storage));
    object.emplace("x", x);
    object.emplace("y", y);
    object.emplace("length", length);
    object.emplace("angle", angle);
    object.emplace("sweep", sweep);
    // Left out rather than written as null, so that reading it back gives an unset value again.
    if (reference)
        object.emplace("reference", *reference);
    return object;
}

namespace {

// A finite number of the member, or none (absent, null, another type, non-finite).
std::optional<double> finiteNumber(const json::object& object, std::string_view key) {
    return finiteNumberOrNone(find(object, key));
}

}  // namespace

DraftingAid DraftingAid::fromJson(const json::object& object) {
    DraftingAid aid;
    if (const json::value* value = find(object, "id"); present(value)) {
        switch (value->kind()) {
        case json::kind::int64:
            aid.id = value->get_int64();
            break;
        // The parser uses uint64 only for integers too large for int64, so the id stops at the
        // upper limit.
        case json::kind::uint64:
            aid.id = std::numeric_limits<qint64>::max();
            break;
        case json::kind::double_: {
            const double number = value->get_double();
            if (!std::isfinite(number))
                failType("id", "a finite number");
            // Truncated toward zero; values beyond 64 bits stop at the limits.
            if (number >= 9223372036854775807.0)
                aid.id = std::numeric_limits<qint64>::max();
            else if (number <= -9223372036854775808.0)
                aid.id = std::numeric_limits<qint64>::min();
            else
                aid.id = qint64(std::trunc(number));
            break;
        }
        default:
            failType("id", "a number");
        }
    }
    if (const json::value* value = find(object, "kind"); value != nullptr && value->is_string()) {
        const QString kind = fromJsonString(value->get_string());
        if (kind == QLatin1String("ruler") || kind == QLatin1String("protractor") ||
            kind == QLatin1String("compass") || kind == QLatin1String("triangle45") ||
            kind == QLatin1String("triangle30"))
            aid.kind = kind;
    }
    aid.x = finiteNumber(object, "x").value_or(400);
    aid.y = finiteNumber(object, "y").value_or(566);
    // The default is chosen before the clamp: a missing length gives 180, a stored 5 gives 12.
    aid.length = std::clamp(finiteNumber(object, "length").value_or(180), 12.0, 4800.0);
    aid.angle = finiteNumber(object, "angle").value_or(0);
    aid.sweep = finiteNumber(object, "sweep").value_or(1.5707963267948966);
    if (const json::value* value = find(object, "reference"); value != nullptr) {
        // A number that is not finite still sets the reference, to 0; a member of another type
        // leaves it unset.
        if (value->is_int64() || value->is_uint64() || value->is_double()) {
            const double number = value->to_number<double>();
            aid.reference = std::isfinite(number) ? number : 0.0;
        }
    }
    return aid;
}

// The first pass collects the whole list's ids, so a fresh id can't meet one further down. Ids 0,
// 0, 5, 0 become 0, 6, 5, 7: the first holder keeps its id and numbering goes on from 5.
void makeAidIdsUnique(QList<DraftingAid>& aids) {
    if (aids.size() < 2)
        return;
    std::unordered_set<qint64> taken;
    qint64 largest = std::numeric_limits<qint64>::min();
    for (const DraftingAid& aid : aids) {
        taken.insert(aid.id);
        largest = std::max(largest, aid.id);
    }
    if (qsizetype(taken.size()) == aids.size())
        return;
    std::unordered_set<qint64> seen;
    qint64 next = largest;
    for (DraftingAid& aid : aids) {
        if (seen.insert(aid.id).second)
            continue;
        // Past the largest id the next free one, wrapping at the end of the range.
        do {
            // Adding 1 to the largest qint64 would overflow, which is undefined for signed
            // integers, so the search goes on from the smallest.
            next = next == std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::min() : next + 1;
        } while (taken.contains(next));
        aid.id = next;
        taken.insert(next);
        seen.insert(next);
    }
}

}  // namespace notes
