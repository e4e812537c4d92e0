// The content rules of cvleaf notebooks: one row per rule and boundary.

#include "DocumentTestSupport.h"

#include "documents/CvLeafCodec.h"

using doctest::formatErrorOf;
using notes::CvLeafCodec;
namespace json = boost::json;

namespace {

// Builds the smallest recording the notebook rules accept: the marks RIFF and WAVE with four zero
// bytes between them, then zeros up to the wanted size. The length bytes stay zero, and the Base
// row still expects acceptance, so these tests do not depend on a correct length field. The
// default of 44 is a boundary: the Audio43Bytes row cuts one byte off and expects a refusal.
QByteArray wave(qsizetype size = 44) {
    QByteArray w = "RIFF" + QByteArray(4, '\0') + "WAVE";
    // The marks take 12 bytes, so the default size adds 44 - 12 = 32 zeros. A size below 12 does
    // not shorten the result, because a negative count gives an empty padding.
    w.append(QByteArray(size - w.size(), '\0'));
    return w;
}

// Binary fields travel as Base64 text inside the JSON, so recordings, pictures and PDFs all pass
// through here before they go into a notebook.
std::string b64(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

// Returns a freshly parsed notebook on each call, so a test may change its copy without touching
// the next one. It must satisfy every rule, as the rows of the table break it in one place and
// expect just that failure. Some values sit on a limit on purpose: the bookmark at 11000 ms is the
// latest time allowed for a 10 second recording, and the chart value 1000000000000 is accepted
// while 1.1e12 is not.
json::object baseNotebook() {
    json::object note = json::parse(R"({
      "schema": 1, "id": "n1", "title": "Notebook", "tags": ["math", "school"],
      "pages": [{
        "id": "p1", "width": 800, "height": 1132, "memo": "memo", "searchText": "", "searchFingerprint": "abc",
        "drawingLayers": [{"id": "base", "visible": true}, {"id": "top", "visible": false}],
        "draftingAids": [{"id": 1, "kind": "ruler", "x": 10, "y": 20, "length": 400, "angle": 0, "sweep": 0}],
        "ink": [{"p": [[1, 2], [3.5, 4]], "w": 2, "pressures": [0.2, 1.0], "audioId": "r1", "audioMs": 500}],
        "texts": [{"text": "hello", "x": 1, "y": 2, "width": 30, "height": 20, "fontSize": 16, "angle": -3,
                   "strokeWidth": 2, "styles": {"0": {"size": 20}}, "fontFamily": "Noto", "groupId": "g",
                   "mathSource": "x^2", "coachReference": {"noteId": "n", "pageId": "p"},
                   "chart": {"title": "t", "kind": "bar", "rows": [["a", 1], ["b", 1000000000000]]}}]
      }],
      "recordings": [{
        "id": "r1", "created": "2024-05-06T07:08:09.123456", "seconds": 10, "text": "",
        "pages": [{"ms": 0, "pageId": "p1"}], "bookmarks": [{"ms": 11000, "label": "mark"}],
        "segments": [{"ms": 100, "endMs": 200, "text": "words"}]
      }]
    })").as_object();
    // The audio is computed rather than written in the literal, so it has to be added after
    // parsing. Without it the recording would be refused, as the AudioMissing row shows.
    note["recordings"].as_array()[0].as_object()["audio"] = b64(wave());
    return note;
}

// Gives a reference into the notebook, so changes made through it stay in the note. It holds only
// until the pages array grows or is replaced; call it again after that. Index i must exist. If the
// key is missing, the subscript inserts a null and as_array then throws, so do not call it after
// erasing pages.
json::object& page(json::object& note, std::size_t i = 0) {
    return note["pages"].as_array()[i].as_object();
}
// Reaches only the first recording, and needs the recordings key to hold a list with a map in
// front. The rows that erase or replace that list therefore work on the note directly.
json::object& recording(json::object& note) {
    return note["recordings"].as_array()[0].as_object();
}
// The first stroke of the first page. A row that replaces the whole ink array must not use a
// reference taken before that.
json::object& stroke(json::object& note) {
    return page(note)["ink"].as_array()[0].as_object();
}
// The one text box of the base notebook. It counts as an object next to the strokes, which matters
// for the sums in the object limit rows.
json::object& textBox(json::object& note) {
    return page(note)["texts"].as_array()[0].as_object();
}
// The first drafting aid of the first page. Passing it to push_back copies it, which is how the
// DuplicateAidIds row gets two aids with id 1 on one page.
json::object& aid(json::object& note) {
    return page(note)["draftingAids"].as_array()[0].as_object();
}

// Makes ink of a known size for the limit rows: the total number of points is strokes times
// pointsEach, so 10 strokes of 100,000 give exactly one million. Each stroke has only points and a
// width, so no other stroke field can cause the failure.
json::array strokesWithPoints(std::size_t strokes, std::size_t pointsEach) {
    json::array points;
    for (std::size_t i = 0; i < pointsEach; ++i)
        points.push_back(json::array{double(i), 1.0});
    json::array ink;
    for (std::size_t i = 0; i < strokes; ++i)
        ink.push_back(json::object{{"p", points}, {"w", 1}});
    return ink;
}

// One row of the table: a change to the valid notebook and the outcome expected from validation.
// The message is compared in full, so it must match the text of the rule character for character.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::function<void(json::object&)> change;
    const char* message;  // nullptr: accepted
};

// Holds no state of its own; it only ties the rows to the test body, which gets its row through
// GetParam.
class ValidationRules : public ::testing::TestWithParam<Case> {};

// Base comes first and proves that the unchanged notebook passes, without which no other row would
// mean much. Limits are mostly tested in pairs, the last accepted value and the first refused one,
// such as 30 and 31 recordings. Several rules share one message, so a new row should break a
// single rule; otherwise it could pass because of a different one.
const Case kCases[] = {
    {"Base", [](json::object&) {}, nullptr},
    {"NoRecordingsKey", [](json::object& n) { n.erase("recordings"); }, nullptr},
    {"RecordingsNull", [](json::object& n) { n["recordings"] = nullptr; }, nullptr},
    {"ThirtyRecordings",
     [](json::object& n) {
         // The list is filled with copies of the first recording, so all 30 carry the id r1. The
         // row expects acceptance, which means repeated recording ids are allowed, unlike repeated
         // aid ids on a page.
         json::array& list = n["recordings"].as_array();
         while (list.size() < 30) list.push_back(list[0]);
     },
     nullptr},
    {"ThirtyOneRecordings",
     [](json::object& n) {
         json::array& list = n["recordings"].as_array();
         while (list.size() < 31) list.push_back(list[0]);
     },
     "録音の数が範囲外です。"},
    {"RecordingsNotList", [](json::object& n) { n["recordings"] = "x"; }, "録音の数が範囲外です。"},
    {"RecordingNotMap", [](json::object& n) { n["recordings"].as_array()[0] = 5; }, "録音データが不正です。"},
    {"CreatedNotDate", [](json::object& n) { recording(n)["created"] = "yesterday"; }, "録音データが不正です。"},
    {"CreatedUtc", [](json::object& n) { recording(n)["created"] = "2024-05-06T07:08:09.123Z"; }, nullptr},
    {"SecondsFraction", [](json::object& n) { recording(n)["seconds"] = 10.5; }, "録音データが不正です。"},
    {"SecondsNegative", [](json::object& n) { recording(n)["seconds"] = -1; }, "録音データが不正です。"},
    {"AudioMissing", [](json::object& n) { recording(n).erase("audio"); }, "録音データが不正です。"},
    {"TextNotText", [](json::object& n) { recording(n)["text"] = 3; }, "録音データが不正です。"},
    {"IdTooLong", [](json::object& n) { recording(n)["id"] = std::string(129, 'i'); }, "録音IDが不正です。"},
    {"PagesNotList", [](json::object& n) { recording(n)["pages"] = json::object{}; }, "録音の時刻データが不正です。"},
    {"TimeAtLimit", [](json::object& n) { recording(n)["pages"].as_array()[0].as_object()["ms"] = 11000; }, nullptr},
    {"TimePastLimit", [](json::object& n) { recording(n)["pages"].as_array()[0].as_object()["ms"] = 11001; },
     "録音の時刻が不正です。"},
    {"TimeNegative", [](json::object& n) { recording(n)["pages"].as_array()[0].as_object()["ms"] = -1; },
     "録音の時刻が不正です。"},
    {"TimeEntryNotMap", [](json::object& n) { recording(n)["pages"].as_array()[0] = 1; }, "録音の時刻が不正です。"},
    {"HugeSecondsSaturate",
     [](json::object& n) {
         // This value fits an unsigned 64-bit integer but not a signed one, whose largest value is
         // about 9.22e18. Turned into milliseconds it would exceed 64 bits altogether, and a limit
         // that wrapped round could refuse a valid time. The row expects the limit to stop at a
         // maximum instead.
         recording(n)["seconds"] = uint64_t(18'000'000'000'000'000'000ull);
         recording(n)["pages"].as_array()[0].as_object()["ms"] = int64_t(9'000'000'000'000'000'000ll);
     },
     nullptr},
    {"LargestSecondsSaturate",
     [](json::object& n) {
         // The largest signed 64-bit value, where even adding one would overflow. The page time
         // below is the same number and must still pass, so the saturated limit may not lie under
         // it.
         recording(n)["seconds"] = int64_t(9'223'372'036'854'775'807ll);
         recording(n)["pages"].as_array()[0].as_object()["ms"] = int64_t(9'223'372'036'854'775'807ll);
     },
     nullptr},
    {"PageIdNotText", [](json::object& n) { recording(n)["pages"].as_array()[0].as_object()["pageId"] = 4; },
     "録音のページ参照が不正です。"},
    {"SegmentEndBeforeStart",
     [](json::object& n) { recording(n)["segments"].as_array()[0].as_object()["endMs"] = 99; },
     "文字起こしの区間が不正です。"},
    {"SegmentWithoutText", [](json::object& n) { recording(n)["segments"].as_array()[0].as_object().erase("text"); },
     "文字起こしの区間が不正です。"},
    {"BookmarkWithoutLabel",
     [](json::object& n) { recording(n)["bookmarks"].as_array()[0].as_object().erase("label"); },
     "録音のしおりが不正です。"},
    {"BookmarkLabel81",
     [](json::object& n) { recording(n)["bookmarks"].as_array()[0].as_object()["label"] = std::string(81, 'l'); },
     "録音のしおりが不正です。"},
    {"Audio43Bytes", [](json::object& n) { recording(n)["audio"] = b64(wave().left(43)); }, "録音形式が不正です。"},
    {"AudioNotWave", [](json::object& n) { recording(n)["audio"] = b64(QByteArray(44, 'x')); }, "録音形式が不正です。"},
    {"SchemaTwo", [](json::object& n) { n["schema"] = 2; }, "ノート形式が不正です。"},
    {"TitleMissing", [](json::object& n) { n.erase("title"); }, "ノート形式が不正です。"},
    {"Title10000Utf16",
     [](json::object& n) {
         // The emoji is one character but two UTF-16 units, so the title has 9998 + 2 = 10000
         // units, 9999 characters and 10002 bytes of UTF-8. Acceptance rules out counting bytes.
         // The next row has 10001 units but only 10000 characters, and its refusal rules out
         // counting characters.
         QString title = QString(9998, u'a') + QString::fromUcs4(U"\U0001F600");  // surrogate pair
         n["title"] = title.toStdString();
     },
     nullptr},
    {"Title10001Utf16",
     [](json::object& n) { n["title"] = (QString(9999, u'a') + QString::fromUcs4(U"\U0001F600")).toStdString(); },
     "ノート形式が不正です。"},
    {"ThirtyThreeTags", [](json::object& n) { n["tags"] = json::array(33, "t"); }, "タグが不正です。"},
    {"TagNotText", [](json::object& n) { n["tags"] = json::array{"a", 1}; }, "タグが不正です。"},
    {"Tag41", [](json::object& n) { n["tags"] = json::array{json::string(std::string(41, 't'))}; }, "タグが不正です。"},
    {"NoPages", [](json::object& n) { n["pages"] = json::array{}; }, "ページがありません。"},
    {"PdfOk", [](json::object& n) { n["pdf"] = b64("%PDF-1.7"); }, nullptr},
    {"PdfTooShort", [](json::object& n) { n["pdf"] = b64("%PDF"); }, "背景PDFが不正です。"},
    {"PdfWrongStart", [](json::object& n) { n["pdf"] = b64("<html>"); }, "背景PDFが不正です。"},
    {"PdfTooLarge", [](json::object& n) { n["pdf"] = b64("%PDF-" + QByteArray(20'971'520 - 4, ' ')); },
     "背景PDFは約21 MBまでです。"},
    {"MemoTooLong", [](json::object& n) { page(n)["memo"] = std::string(20'001, 'm'); },
     "ページのメモ・検索データが不正です。"},
    {"FingerprintTooLong", [](json::object& n) { page(n)["searchFingerprint"] = std::string(129, 'f'); },
     "ページのメモ・検索データが不正です。"},
    {"PageSmallest", [](json::object& n) { page(n)["width"] = 300; page(n)["height"] = 2400; }, nullptr},
    {"Width299_5", [](json::object& n) { page(n)["width"] = 299.5; }, "ページサイズが不正です。"},
    {"Height2400_5", [](json::object& n) { page(n)["height"] = 2400.5; }, "ページサイズが不正です。"},
    {"WidthMissing", [](json::object& n) { page(n).erase("width"); }, "ページサイズが不正です。"},
    {"TooManyAids", [](json::object& n) { page(n)["draftingAids"] = json::array(1001, aid(n)); },
     "製図道具の数が不正です。"},
    {"DuplicateAidIds", [](json::object& n) { page(n)["draftingAids"].as_array().push_back(aid(n)); },
     "製図道具の形式が不正です。"},
    {"SameAidIdOnTwoPages", [](json::object& n) { n["pages"].as_array().push_back(page(n)); }, nullptr},
    {"AidKindUnknown", [](json::object& n) { aid(n)["kind"] = "square"; }, "製図道具の形式が不正です。"},
    {"AidIdFraction", [](json::object& n) { aid(n)["id"] = 1.5; }, "製図道具の形式が不正です。"},
    {"AidFarAway", [](json::object& n) { aid(n)["x"] = 10'000'001; }, "製図道具の座標が不正です。"},
    {"AidShort", [](json::object& n) { aid(n)["length"] = 11.9; }, "製図道具のサイズが不正です。"},
    {"AidReferenceText", [](json::object& n) { aid(n)["reference"] = "r"; }, "製図道具のサイズが不正です。"},
    {"LayersDuplicateId", [](json::object& n) { page(n)["drawingLayers"].as_array()[1].as_object()["id"] = "base"; },
     "レイヤー構造が不正です。"},
    {"LayersTwoWithoutId",
     [](json::object& n) {
         // Both ids have to go: two layers without an id are refused with the same message as two
         // layers sharing one.
         page(n)["drawingLayers"].as_array()[0].as_object().erase("id");
         page(n)["drawingLayers"].as_array()[1].as_object().erase("id");
     },
     "レイヤー構造が不正です。"},
    {"Layers101", [](json::object& n) { page(n)["drawingLayers"] = json::array(101, json::object{}); },
     "レイヤー構造が不正です。"},
    {"PageImageJpeg", [](json::object& n) { page(n)["image"] = b64(doctest::encodeImage(20, 10, "JPEG")); }, nullptr},
    {"PageImageNotPicture", [](json::object& n) { page(n)["image"] = b64("not a picture"); },
     "画像の画素数または形式が未対応です。"},
    {"PdfPageWithoutPdf", [](json::object& n) { page(n)["pdfPage"] = 1; }, "PDF参照が不正です。"},
    {"PdfPageZero", [](json::object& n) { n["pdf"] = b64("%PDF-1.7"); page(n)["pdfPage"] = 0; }, "PDF参照が不正です。"},
    {"PdfPageOne", [](json::object& n) { n["pdf"] = b64("%PDF-1.7"); page(n)["pdfPage"] = 1; }, nullptr},
    {"StrokeAudioId", [](json::object& n) { stroke(n)["audioId"] = 1; }, "筆跡の録音参照が不正です。"},
    {"StrokeAudioMsBeyondSafe", [](json::object& n) { stroke(n)["audioMs"] = int64_t(9'007'199'254'740'992ll); },
     "筆跡の録音時刻が不正です。"},
    {"StrokeSinglePoint", [](json::object& n) { stroke(n)["p"] = json::array{json::array{1, 2}}; }, nullptr},
    {"StrokeNoPoints", [](json::object& n) { stroke(n)["p"] = json::array{}; }, "筆跡の点数が範囲外です。"},
    {"PointOfThree", [](json::object& n) { stroke(n)["p"] = json::array{json::array{1, 2, 3}}; }, "座標が不正です。"},
    {"PointNotNumber", [](json::object& n) { stroke(n)["p"] = json::array{json::array{1, "2"}}; }, "座標が不正です。"},
    {"WidthZero", [](json::object& n) { stroke(n)["w"] = 0; }, "線幅が不正です。"},
    {"Width1001", [](json::object& n) { stroke(n)["w"] = 1001; }, "線幅が不正です。"},
    {"PressureAbove10", [](json::object& n) { stroke(n)["pressures"] = json::array{10.5}; }, "筆圧が不正です。"},
    {"MillionPoints", [](json::object& n) { page(n)["ink"] = strokesWithPoints(10, 100'000); }, nullptr},
    {"MillionAndOnePoints",
     [](json::object& n) {
         // The first page alone holds 10 x 100,000 points, the accepted maximum of the row above.
         // The single point on a second page makes 1,000,001, so the limit must be summed over the
         // whole notebook and not per page.
         json::array ink = strokesWithPoints(10, 100'000);
         page(n)["ink"] = ink;
         n["pages"].as_array().push_back(json::object{{"width", 800}, {"height", 800},
                                                      {"ink", strokesWithPoints(1, 1)}});
     },
     "筆跡の点数が範囲外です。"},
    {"TwentyThousandObjects",
     [](json::object& n) {
         page(n)["ink"] = strokesWithPoints(19'999, 1);  // plus the one text box
     },
     nullptr},
    {"TwentyThousandAndOneObjects",
     [](json::object& n) {
         // 15,000 strokes and the text box on the first page plus 5,000 strokes on the second make
         // 20,001 objects. Neither page is over the limit by itself, so this fails only if the
         // count runs across pages.
         page(n)["ink"] = strokesWithPoints(15'000, 1);
         n["pages"].as_array().push_back(json::object{{"width", 800}, {"height", 800},
                                                      {"ink", strokesWithPoints(5'000, 1)}});
     },
     "オブジェクト数が多すぎます。"},
    {"ObjectCountCheckedAfterPageRules",
     [](json::object& n) {
         // With the text box this is 20,001 objects, one too many, yet the expected message is the
         // one for the text's audio reference. It fixes the order in which the two failures are
         // reported.
         page(n)["ink"] = strokesWithPoints(20'000, 1);
         textBox(n)["audioId"] = 5;  // this page's own rules fail first
     },
     "文字の録音参照が不正です。"},
    {"TextAudioMsNegative", [](json::object& n) { textBox(n)["audioMs"] = -1; }, "文字の録音時刻が不正です。"},
    {"CoachReferenceThreeEntries", [](json::object& n) { textBox(n)["coachReference"].as_object()["x"] = "y"; },
     "回答の参照ページが不正です。"},
    {"Chart30Rows", [](json::object& n) { textBox(n)["chart"].as_object()["rows"] = json::array(30, json::array{"a", 1}); },
     nullptr},
    {"Chart31Rows", [](json::object& n) { textBox(n)["chart"].as_object()["rows"] = json::array(31, json::array{"a", 1}); },
     "表・グラフの形式が不正です。"},
    {"ChartNoRows", [](json::object& n) { textBox(n)["chart"].as_object()["rows"] = json::array{}; },
     "表・グラフの形式が不正です。"},
    {"ChartKindUnknown", [](json::object& n) { textBox(n)["chart"].as_object()["kind"] = "radar"; },
     "表・グラフの形式が不正です。"},
    {"ChartValueTooLarge",
     [](json::object& n) { textBox(n)["chart"].as_object()["rows"].as_array()[0] = json::array{"a", 1.1e12}; },
     "表・グラフの値が不正です。"},
    {"ChartRowOfThree",
     [](json::object& n) { textBox(n)["chart"].as_object()["rows"].as_array()[0] = json::array{"a", 1, 2}; },
     "表・グラフの値が不正です。"},
    {"GroupIdTooLong", [](json::object& n) { textBox(n)["groupId"] = std::string(201, 'g'); },
     "グループまたは数式の情報が不正です。"},
    {"FontFamilyNumber", [](json::object& n) { textBox(n)["fontFamily"] = 3; }, "フォント情報が不正です。"},
    {"FontSizeZero", [](json::object& n) { textBox(n)["fontSize"] = 0; }, "オブジェクトのサイズまたは座標が不正です。"},
    {"NegativeAngle", [](json::object& n) { textBox(n)["angle"] = -3; }, nullptr},
    {"XFarAway", [](json::object& n) { textBox(n)["x"] = -1e8; }, "オブジェクトのサイズまたは座標が不正です。"},
    {"StyleSizeZero", [](json::object& n) { textBox(n)["styles"].as_object()["0"].as_object()["size"] = 0; },
     "文字サイズが不正です。"},
    {"TextMissing", [](json::object& n) { textBox(n).erase("text"); }, "テキストサイズが範囲外です。"},
    {"Text100001", [](json::object& n) { textBox(n)["text"] = std::string(100'001, 't'); },
     "テキストサイズが範囲外です。"},
    {"AnimatedGifPhoto",
     [](json::object& n) {
         // The length is given explicitly because the data contains zero bytes, at which a plain C
         // string would end. The same holds for the block appended below.
         QByteArray g("GIF89a\x02\x00\x02\x00\x00\x00\x00", 13);
         // Appending the same picture block twice is what makes the file animated; the row expects
         // it to be refused with the message used for unreadable pictures.
         for (int i = 0; i < 2; ++i)
             g.append("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x44\x01\x00", 15);
         g.append('\x3B');
         textBox(n)["photo"] = b64(g);
     },
     "画像の画素数または形式が未対応です。"},
};

}  // namespace

TEST_P(ValidationRules, Apply) {
    json::object note = baseNotebook();
    GetParam().change(note);
    // A null message stands for acceptance and is turned into the text formatErrorOf gives when
    // nothing is thrown. Accepted and refused rows can then share one comparison, and a failure
    // prints the actual message.
    const QString expected = GetParam().message ? QString::fromUtf8(GetParam().message) : QStringLiteral("<no error>");
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::validate(note); }), expected);
}

// The second argument names each test after its row instead of a number, so a single rule can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ValidationRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of the wrong JSON kind in these places raises DocumentTypeError instead of a message
// from the rules, and a missing ink key counts the same. This is not so for every field: a
// recordings value that is text has its own message in the table above.
TEST(CvLeafValidation, WrongKindsAreTypeMismatches) {
    const std::function<void(json::object&)> changes[] = {
        [](json::object& n) { page(n)["ink"] = "none"; },
        [](json::object& n) { page(n).erase("ink"); },
        [](json::object& n) { stroke(n)["p"] = 1; },
        [](json::object& n) { page(n)["drawingLayers"] = json::object{}; },
        [](json::object& n) { page(n)["drawingLayers"].as_array()[0] = 1; },
        [](json::object& n) { page(n)["texts"] = 1; },
        [](json::object& n) { stroke(n)["pressures"] = 1; },
        [](json::object& n) { textBox(n)["styles"] = json::array{}; },
        [](json::object& n) { textBox(n)["styles"].as_object()["0"] = 1; },
        [](json::object& n) { n["pdf"] = 1; },
        [](json::object& n) { page(n)["image"] = 1; },
        [](json::object& n) { textBox(n)["photo"] = json::array{}; },
    };
    for (const auto& change : changes) {
        // Each change starts from a new notebook, since an earlier one would already throw and
        // hide whether the current change does.
        json::object note = baseNotebook();
        change(note);
        EXPECT_THROW(CvLeafCodec::validate(note), notes::DocumentTypeError);
    }
    json::object note = baseNotebook();
    // Here the kind is right, as it is text, but asterisks are not in the Base64 alphabet. Bad
    // content therefore gives a FormatError, in contrast to the number in the list above.
    note["pdf"] = "***";
    EXPECT_THROW(CvLeafCodec::validate(note), notes::FormatError);
}

TEST(CvLeafValidation, EncodeAndDecodeApplyTheRules) {
    json::object note = baseNotebook();
    // Boost.JSON compares objects without regard to key order, so the round trip checks content
    // only. Number kinds do matter: the pressure 1.0 must come back as a floating-point value,
    // because it does not equal the integer 1.
    EXPECT_EQ(CvLeafCodec::decode(CvLeafCodec::encode(note, doctest::pngThumbnail(), std::nullopt, "icon"),
                                  std::nullopt),
              note);
    // Half a unit below the smallest accepted width of 300. Encoding must refuse it with the same
    // message as validate does in the Width299_5 row, so a notebook that breaks this rule is never
    // written out.
    page(note)["width"] = 299.5;
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::encode(note, doctest::pngThumbnail(), std::nullopt, "icon"); }),
              QStringLiteral("ページサイズが不正です。"));
}
