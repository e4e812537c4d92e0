/*
 * Pins down the content of the welcome notebook: its title, colours, single page, text boxes and
 * one marker stroke. A table of expected boxes is compared in order with the page's texts, so the
 * order of the table matters. Two further tests work on the JSON form: one strips ids and times to
 * show that separate calls give equal content under different ids, the other sends the form
 * through text and back.
 */
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/Notebook.h"
#include "model/WelcomeNotebook.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace notes;

namespace {

struct Box {
    QString text;
    quint32 color;
    double x;
    double y;
};

// Listed in the order the page holds its texts, since the test pairs them by index; another test
// reads entry 3 by number.
const Box kBoxes[] = {
    {QStringLiteral("Quillvane"), 0xFF264E45, 64, 72},
    {QStringLiteral("考える。書く。つながる。"), 0xFF264E45, 64, 145},
    {QStringLiteral("あなたの考えに、余白を。"), 0xFF333E39, 64, 260},
    {QStringLiteral("01   ペンで自由に書いてみよう\n\n02   写真やPDFに書き込もう\n\n03   ページを増やして、一冊にしよう"),
     0xFF333E39, 64, 380},
    {QStringLiteral("手のツールで拡大・移動。\n範囲選択で線を囲んで、動かせます。\n文字はテキストツールでタップして編集。"),
     0xFF68756D, 64, 700},
    {QStringLiteral("このノートは編集できるスタートガイドです。\n端末内に自動保存されます。\n大切なノートは右上から書き出してください。"),
     0xFF68756D, 64, 930},
};

// Everything of the notebook's stored form except its ids and its time of making.
boost::json::value withoutIds(boost::json::value value) {
    // Works on its own copy and goes down through objects and arrays, so the two keys vanish at
    // every depth, for the notebook as well as for its pages and texts. Scalars come back
    // unchanged.
    if (value.is_object()) {
        boost::json::object& object = value.as_object();
        object.erase("id");
        object.erase("updated");
        for (auto& entry : object)
            entry.value() = withoutIds(entry.value());
    } else if (value.is_array()) {
        for (boost::json::value& item : value.as_array())
            item = withoutIds(item);
    }
    return value;
}

}  // namespace

TEST(WelcomeNotebookTest, HoldsTheStarterPage) {
    const NotebookPtr notebook = welcomeNotebook();
    EXPECT_EQ(notebook->title, QStringLiteral("はじめの一冊"));
    EXPECT_EQ(notebook->folder, QStringLiteral("スタートガイド"));
    EXPECT_EQ(notebook->color, 0xFF48685Fu);
    // ASSERT rather than EXPECT, because the next line takes the first page and must not run on an
    // empty list.
    ASSERT_EQ(notebook->pages.size(), 1);
    const NotePage& page = *notebook->pages.first();
    EXPECT_EQ(page.paper, QStringLiteral("dots"));
    // Size is compared with a default page instead of fixed numbers, so a change of the default
    // does not break this test.
    const NotePage defaults;
    EXPECT_EQ(page.width, defaults.width);
    EXPECT_EQ(page.height, defaults.height);

    // Stops the test on a different count, as the loop below indexes kBoxes by the page's own
    // size.
    ASSERT_EQ(page.texts.size(), std::size(kBoxes));
    // Serves only as the source of the default width, height and font size that every box must
    // keep.
    const NoteText plain(QString(), 0, 0, 0);
    for (qsizetype i = 0; i < page.texts.size(); ++i) {
        // Counts from 1, so a failure in the first box is reported with trace 1.
        SCOPED_TRACE(i + 1);
        const NoteText& box = *page.texts[i];
        EXPECT_EQ(box.text, kBoxes[i].text);
        EXPECT_EQ(box.color, kBoxes[i].color);
        EXPECT_EQ(box.x, kBoxes[i].x);
        EXPECT_EQ(box.y, kBoxes[i].y);
        EXPECT_EQ(box.width, plain.width);
        EXPECT_EQ(box.height, plain.height);
        EXPECT_EQ(box.fontSize, plain.fontSize);
        EXPECT_FALSE(box.bold);
    }

    ASSERT_EQ(page.ink.size(), 1);
    const Ink& stroke = *page.ink.first();
    EXPECT_TRUE(stroke.marker());
    EXPECT_EQ(stroke.color(), 0xFFBDA65Cu);
    EXPECT_EQ(stroke.width(), 16);
    // The stroke's points are converted to QPointF, so only their positions are compared.
    EXPECT_EQ(QList<QPointF>(stroke.points.begin(), stroke.points.end()),
              (QList<QPointF>{{64, 219}, {318, 219}, {490, 215}}));
}

TEST(WelcomeNotebookTest, TwoCallsDifferOnlyInIds) {
    const NotebookPtr first = welcomeNotebook();
    const NotebookPtr second = welcomeNotebook();
    // Ids must differ at the levels of notebook, page and text, otherwise two welcome notebooks
    // could be mistaken for one another.
    EXPECT_NE(first->id(), second->id());
    EXPECT_NE(first->pages.first()->id, second->pages.first()->id);
    EXPECT_NE(first->pages.first()->texts.first()->id(), second->pages.first()->texts.first()->id());
    EXPECT_EQ(withoutIds(first->toJson()), withoutIds(second->toJson()));
}

TEST(WelcomeNotebookTest, TheStoredFormReadsBackUnchanged) {
    const NotebookPtr notebook = welcomeNotebook();
    const boost::json::object stored = notebook->toJson();
    // Goes through serialized text, not just the object in memory, so that what text does to
    // numbers and strings is covered too.
    const boost::json::object again = boost::json::parse(boost::json::serialize(stored)).as_object();
    const NotebookPtr read = Notebook::fromJson(again);
    // Ids and the time are left in here: reading must keep them, not make new ones.
    EXPECT_EQ(read->toJson(), stored);
    // Entry 3 holds blank lines between its items, so this also checks that line breaks survive.
    EXPECT_EQ(read->pages.first()->texts[3]->text, kBoxes[3].text);
}
