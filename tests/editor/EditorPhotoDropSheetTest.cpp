// An image dropped on an editor that lies under a sheet of its navigator is refused; once
// the sheet is gone the same drop lands.

#include "EditorSavingFixture.h"

#include "editor/EditorPhotos.h"
#include "editor/PageCanvas.h"
#include "model/NoteText.h"

#include <QBuffer>
#include <QCborMap>
#include <QImage>
#include <QLabel>

using namespace saving_testing;

namespace {

QByteArray smallPng() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Photos lie in the page's texts among the other text objects, so they are told apart by isPhoto.
int photoCount(const NotePagePtr& page) {
    return int(std::count_if(page->texts.begin(), page->texts.end(),
                             [](const NoteTextPtr& object) { return object->isPhoto(); }));
}

class EditorPhotoDropSheetTest : public EditorSavingTest {};

}  // namespace

TEST_F(EditorPhotoDropSheetTest, ADropUnderASheetDoesNothingAndLandsOnceItIsGone) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return editor.canvas() && editor.canvas()->width() > 0; }));
    PageCanvas& canvas = *editor.canvas();
    const CanvasLayout& layout = canvas.layout();
    // The page point (400, 500) is scaled to the laid-out page, moved by the page box's corner and
    // put through the view transform; mapTo then gives the window coordinates that the drop
    // carries.
    const QPointF onCanvas = canvas.viewTransform().map(layout.pageBox.topLeft() + QPointF(400, 500) * layout.pageScale);
    const QPointF at = canvas.mapTo(window.get(), onCanvas);
    QCborMap drop;
    drop.insert(QStringLiteral("x"), at.x());
    drop.insert(QStringLiteral("y"), at.y());
    drop.insert(QStringLiteral("bytes"), smallPng());

    auto* sheet = new series::SeriesBottomSheetRoute([](series::SeriesRoute&) -> QWidget* {
        return new QLabel(QStringLiteral("シート"));
    });
    // With no transition time, the waits for the current route do not hang on an animation.
    sheet->settings().transitionMs = 0;
    navigator->push(sheet);
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->isCurrent(); }));
    // The drop's future is waited for first, so the zero count below describes a drop that has
    // ended and not one still on its way.
    testing_support::waitFor(editor.photos().queueImageDrop(drop));
    EXPECT_EQ(photoCount(editor.page()), 0);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
    EXPECT_FALSE(editor.busy());

    navigator->pop();
    ASSERT_TRUE(testing_support::waitUntil([&] { return route->isCurrent(); }));
    // Placed at once; its save follows the save clock.
    (void)editor.photos().queueImageDrop(drop);
    // The future was let go above, so the page itself is polled until the photo is on it.
    EXPECT_TRUE(testing_support::waitUntil([&] { return photoCount(editor.page()) == 1; }));
}
