#include "model/DraftingAid.h"

#include "ModelTestSupport.h"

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

    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":-7.9,"length":10000,"kind":"triangle30","reference":"x"})")).id, -7);
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"length":10000})")).length, 4800);
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"kind":"compass","reference":2})")).reference, 2.0);
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":1e300})")).id, std::numeric_limits<qint64>::max());
    EXPECT_EQ(DraftingAid::fromJson(object(R"({"id":null})")).id, 0);
}

TEST(DraftingAidJson, OnlyABadIdFails) {
    for (const char* json : {R"({"id":"1"})", R"({"id":true})", R"({"id":[]})", R"({"id":1e400})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DraftingAid::fromJson(object(json)), FormatError);
    }
}

TEST(DraftingAidJson, WritesKeysInOrderWithReferenceLast) {
    DraftingAid aid{.id = 3, .kind = "protractor", .x = 1, .y = 2, .length = 30, .angle = 0.5, .sweep = 1, .reference = 0.25};
    EXPECT_EQ(text(aid.toJson()),
              R"({"id":3,"kind":"protractor","x":1.0,"y":2.0,"length":30.0,"angle":0.5,"sweep":1.0,"reference":0.25})");
    aid.reference.reset();
    EXPECT_EQ(keys(aid.toJson()), (std::vector<std::string>{"id", "kind", "x", "y", "length", "angle", "sweep"}));
    EXPECT_EQ(DraftingAid::fromJson(aid.toJson()), aid);
}
