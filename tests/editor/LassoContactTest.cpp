// The lasso's contact on its own: driven on a document, a selection and the tools, with no
// editor behind them.

#include "editor/EditorDocument.h"
#include "OnePageDocument.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/LassoContact.h"
#include "model/NoteText.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

InkPtr stroke(QList<QPointF> points) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, 3, InkOptions{.z = 1});
}

// Gives each test a fresh one-page document with three strokes and a text box, plus a selection
// and tools wired to it without an editor.
class LassoContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        document = notes::testing::onePageDocument(notebook);
        EditorSelectionView selectionView;
        // The page is looked up through the document on each call, so the document member has to
        // be set before the selection asks for it.
        selectionView.page = [this] { return document->page(); };
        selectionView.change = [](const std::function<void()>& change) {
            if (change)
                change();
        };
        selection.setView(std::move(selectionView));
        tools.setTool(Tool::select);

        NotePage& page = *document->page();
        // The expectations name strokes by their index in this list, so its order matters. The
        // second runs from x = 180 to 260 and crosses the square's right edge at 200.
        page.ink = {stroke({{120, 120}, {150, 140}}),   // inside
                    stroke({{180, 150}, {260, 150}}),   // across the lasso's edge
                    stroke({{400, 400}, {420, 410}})};  // far away
        // Kept as a member because the selected texts are compared by shared pointer.
        box = std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000, 130, 160,
                                         NoteTextOptions{.width = 30, .height = 20});
        page.texts = {box};
    }

    // A lasso drawn through the points, from its pointer-down to its lift.
    void drawLasso(const QList<QPointF>& path) {
        // Constructing the contact is the pointer-down, so the first point goes in here and the
        // moves start at index 1. A path of one point makes no move at all and becomes a tap.
        LassoContact lasso(LassoContactView{*document, selection, tools},
                           ContactStart{.point = path.first(), .page = document->page()});
        for (qsizetype i = 1; i < path.size(); ++i)
            lasso.move(PointerSample{.point = path[i]});
        // The lift repeats the last point, yet the path is expected to equal the drawn points, so
        // the repeat must not be added.
        lasso.up(PointerSample{.point = path.last(), .phase = series::PointerPhase::Up});
    }

    NotebookPtr notebook;
    std::unique_ptr<EditorDocument> document;
    EditorSelection selection;
    EditorTools tools;
    NoteTextPtr box;
};

// Left open: the side from (100, 200) back to (100, 100) is not drawn, and the stored path is
// expected without a closing point.
const QList<QPointF> kSquare{{100, 100}, {200, 100}, {200, 200}, {100, 200}};

}  // namespace

TEST_F(LassoContactTest, TheLiftSelectsWhatTheLassoEnclosesOrTouchesAndChoosesTheHand) {
    drawLasso(kSquare);
    EXPECT_EQ(selection.lassoPath(), kSquare);
    // Stroke 1 is only partly inside and still counts; stroke 2 at (400, 400) does not.
    EXPECT_EQ(selection.selectedInks(), (QSet<int>{0, 1}));
    EXPECT_EQ(selection.selectedTexts(), (QSet<NoteTextPtr>{box}));
    EXPECT_EQ(selection.selectionRect(), selection.selectedBounds());
    EXPECT_EQ(selection.selectionAngle(), 0);
    EXPECT_EQ(tools.tool(), Tool::hand);
}

TEST_F(LassoContactTest, TheFilterLimitsTheKindsAndATapSelectsNothing) {
    // The filter is set on the selection, not on the contact, so it holds for each lasso drawn
    // afterwards.
    selection.setLassoKind(QStringLiteral("ink"), false);
    drawLasso(kSquare);
    EXPECT_TRUE(selection.selectedInks().isEmpty()) << "strokes are not taken";
    EXPECT_EQ(selection.selectedTexts(), (QSet<NoteTextPtr>{box}));

    // A new lasso drops the last selection; a lone point selects nothing and keeps the tool.
    tools.setTool(Tool::select);
    drawLasso({QPointF(140, 140)});
    EXPECT_FALSE(selection.hasItems());
    // A tap leaves a rectangle without size at its point, so an existing selection rectangle does
    // not mean that items are selected; hasItems tells that.
    EXPECT_EQ(selection.selectionRect(), QRectF(140, 140, 0, 0));
    EXPECT_EQ(tools.tool(), Tool::select);
}
