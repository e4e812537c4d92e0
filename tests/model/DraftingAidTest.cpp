/*
 * Pins down how drafting aids are read from and written to JSON, both alone and inside a note
 * page. Reading is forgiving: a field of the wrong type or out of range falls back to a default or
 * is clamped, and only an unusable id raises FormatError. The page tests go through
 * NotePage::fromJson, which adds list rules on top: elements that are not objects are dropped and
 * repeated ids are replaced.
 */
#include "model/DraftingAid.h"
#include "model/NotePage.h"

#include "ModelTestSupport.h"

#include <QPointF>
#include <limits>

using namespace notes;
using namespace model_test;

TEST(DraftingAidJson, ReadsForgivinglyWithDefaults) {
    const DraftingAid aid = DraftingAid::fromJson(object(R"({})"));
    EXPECT_EQ(aid, DraftingAid{});
    EXPECT_EQ(aid.kind, "ruler");
    EXPECT_EQ(aid.x, 400);
    EXPECT_EQ(aid.y, 566);
    EXPECT_EQ(aid.length, 180);
    EXPECT_EQ(aid.sweep, 1.5707963267948966);
    EXPECT_FALSE(aid.reference);

    // One fault per field: 7.9 truncates to 7, the unknown kind falls back to ruler, and length 1
    // is raised to the minimum of 12. The overflowing angle falls back to 0, while the overflowing
    // reference becomes 0.0 and so still counts as present.
    const DraftingAid odd = DraftingAid::fromJson(object(
        R"({"id":7.9,"kind":"lens","x":"1","y":null,"length":1,"angle":1e400,"sweep":true,"reference":-1e400})"));
    EXPECT_EQ(odd.id, 7);
    EXPECT_EQ(odd.kind, "ruler");
    EXPECT_EQ(odd.x, 400);
    EXPECT_EQ(odd.y, 566);
    EXPECT_EQ(odd.length, 12);
    EXPECT_EQ(odd.angle, 0);
    EXPECT_EQ(odd.sweep, 1.5707963267948966);
    EXPECT_EQ(odd.reference, 0.0);

    // Truncation goes towards zero; rounding down would give -8 here.
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":-7.9,"length":10000,"kind":"triangle30","reference":"x"})")).id, -7);
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"length":10000})")).length, 4800);
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"kind":"compass","reference":2})")).reference, 2.0);
    // A finite id beyond 64 bits is held at the largest value, and a null id reads as 0.
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":1e300})")).id, std::numeric_limits<qint64>::max());
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":null})")).id, 0);
}

TEST(DraftingAidJson, OnlyABadIdFails) {
    // 1e400 overflows to infinity and fails, unlike the large but finite 1e300 above.
    for (const char* json : {R"({"id":"1"})", R"({"id":true})", R"({"id":[]})", R"({"id":1e400})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DraftingAid::fromJson(object(json)), FormatError);
    }
}

TEST(DraftingAidJson, WritesKeysInOrderWithReferenceLast) {
    DraftingAid aid{.id = 3, .kind = "protractor", .x = 1, .y = 2, .length = 30, .angle = 0.5, .sweep = 1, .reference = 0.25};
    EXPECT_EQ(text(aid.toJson()),
              R"({"id":3,"kind":"protractor","x":1.0,"y":2.0,"length":30.0,"angle":0.5,"sweep":1.0,"reference":0.25})");
    // An absent reference leaves its key out instead of writing null, and the shorter text still
    // reads back as an equal aid.
    aid.reference.reset();
    EXPECT_EQ(keys(aid.toJson()), (std::vector<std::string>{"id", "kind", "x", "y", "length", "angle", "sweep"}));
    EXPECT_EQ(DraftingAid::fromJson(aid.toJson()), aid);
}

namespace {

// The aids text is pasted in unchecked, so a test can pass elements of the wrong type.
std::shared_ptr<NotePage> pageWithAids(const char* aids) {
    return NotePage::fromJson(object((std::string(R"({"ink":[],"draftingAids":)") + aids + "}").c_str()));
}

}  // namespace

TEST(DraftingAidJson, PagesReadAidsForgiving) {
    const auto page = pageWithAids(
        R"([1,{"kind":"compass"},{"kind":"square","length":3},{"length":10000,"reference":null},)"
        R"({"length":"long","reference":0},{"id":3.9}])");
    // Six elements give five aids: the leading 1 is not an object and is skipped, which moves the
    // compass to index 0.
    ASSERT_EQ(page->draftingAids.size(), 5);
    const DraftingAid& compass = page->draftingAids[0];
    EXPECT_EQ(compass.kind, "compass");
    EXPECT_EQ(QPointF(compass.x, compass.y), QPointF(400, 566));
    EXPECT_EQ(compass.length, 180);
    EXPECT_EQ(page->draftingAids[1].kind, "ruler");
    EXPECT_EQ(page->draftingAids[1].length, 12);
    EXPECT_EQ(page->draftingAids[2].length, 4800);
    EXPECT_FALSE(page->draftingAids[2].reference);
    EXPECT_EQ(page->draftingAids[3].length, 180);
    EXPECT_EQ(page->draftingAids[3].reference, 0.0);
    EXPECT_EQ(page->draftingAids[4].id, 3);
    EXPECT_FALSE(page->toJson().at("draftingAids").as_array()[0].as_object().contains("reference"));

    // One bad id fails the whole page, not just its aid.
    EXPECT_THROW(pageWithAids(R"([{"id":"7"}])"), FormatError);
    // An empty list is left out of the written page.
    EXPECT_FALSE(pageWithAids("[]")->toJson().contains("draftingAids"));
}

TEST(DraftingAidJson, PagesGiveLaterDuplicatesFreshIds) {
    const auto ids = [](const char* aids) {
        QList<qint64> result;
        const auto page = pageWithAids(aids);
        for (const DraftingAid& aid : page->draftingAids)
            result.append(aid.id);
        return result;
    };
    // The two aids without an id (0) and the fractional id that truncates onto 2 no
    // longer share ids; the first holder of an id keeps it.
    EXPECT_EQ(ids(R"([{"id":2},{"id":2.5},{},{}])"), (QList<qint64>{2, 3, 0, 4}));
    EXPECT_EQ(ids(R"([{"id":5},{"id":1},{"id":9}])"), (QList<qint64>{5, 1, 9}));
    // The 8 stays with its holder although it comes after the first duplicate. The fresh ids here
    // follow the largest id on the page, 8, so the repeated sevens become 9 and 10.
    EXPECT_EQ(ids(R"([{"id":7},{"id":7},{"id":8},{"id":7}])"), (QList<qint64>{7, 7 + 2, 8, 7 + 3}));
    // At the top of the range the fresh ids wrap round to unused ones.
    EXPECT_EQ(ids(R"([{"id":9223372036854775807},{"id":9223372036854775807}])"),
              (QList<qint64>{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}));
}
