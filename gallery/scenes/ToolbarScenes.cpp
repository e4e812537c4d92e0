// Scenes of the editor's footer toolbar over written pages: with the pen, with the select
// tool while a recording runs (the red dot and "REC"), in the 456 pixels a 480-wide phone
// leaves it, scrolled to its end, and for a left writing hand.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "editor/FooterToolbar.h"
#include "model/NotePage.h"
#include "shell/NotesAppearance.h"
#include "tests/support/SampleInkPage.h"

#include <QLabel>

#include <memory>

namespace {

using namespace gallery;
using namespace notes;

std::shared_ptr<NotePage> writtenPage() {
    // Made on the first call and kept for the process, so both scenes show the same page object.
    static const std::shared_ptr<NotePage> page = testing_support::sampleInkPage({
        .count = 900,
        .perLine = 56,
        .step = 12.8,
        .lineHeight = 32,
        .origin = QPointF(40, 60),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
        .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint")},
        .colors = {0xFF1B2631, 0xFF2E5E9E},
        .strokesPerColor = 300,
        .pressures = testing_support::SampleInkPageOptions::Pressures::Every,
    });
    return page;
}

// A session that records, for the recording cell's mark.
class SceneRecording final : public EditorRecording {
public:
    bool recording() const override { return true; }
    std::optional<QString> recordingId() const override { return QStringLiteral("scene"); }
    // A fixed value, so the picture does not depend on the moment it is taken.
    std::optional<qint64> elapsedMs() const override { return 0; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    // Already finished, so a caller that waits on it goes on at once.
    QFuture<bool> finish() override { return QtFuture::makeReadyFuture(true); }
    void dispose() override {}
};

// An editor that nobody sees, holding the tools the toolbar shows.
EditorScreenState* hiddenEditor(QWidget* parent, Tool tool) {
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"),
                                               NotebookOptions{.pages = {std::make_shared<NotePage>()}});
    auto* editor = new EditorScreenState(EditorScreen{.notebook = notebook}, parent);
    // A child hidden explicitly stays hidden when its parent is shown; otherwise the whole editor
    // would appear in the scene along with its toolbar.
    editor->hide();
    editor->tools().setTool(tool);
    return editor;
}

QLabel* caption(const QString& text, QWidget* parent, bool dark, QPoint at) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, dark ? QColor(0xD8, 0xDE, 0xE6) : QColor(0x3A, 0x44, 0x50));
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    return label;
}

FooterToolbar* placeToolbar(QWidget* chrome, EditorScreenState* editor, int y, int width = 0) {
    // The cast is unchecked and holds as long as toolbar() gives a FooterToolbar. A width of 0
    // means the natural one from sizeHint(); the phone's 456 is centred at (1280 - 456) / 2 = 412,
    // the x its caption uses.
    auto* bar = static_cast<FooterToolbar*>(editor->toolbar(chrome));
    const QSize size = bar->sizeHint();
    const int w = width > 0 ? width : size.width();
    bar->setGeometry((1280 - w) / 2, y, w, size.height());
    return bar;
}

QWidget* toolbarScene(SceneContext& scene, bool leftHand) {
    const bool dark = scene.brightness == series::Brightness::Dark;
    auto* root = new Stack;
    new PageView(writtenPage(), dark, root, 40);
    QWidget* chrome = chromeOver(root);
    // The preference is set before the toolbars are made and has to hold until the scene has
    // settled, so it is reset in the settle step and not at the end of this function.
    NotesAppearance::instance().handedness = leftHand ? QStringLiteral("left") : QStringLiteral("right");

    // Each toolbar has an editor of its own, because the tool and the recording session are set on
    // the editor.
    EditorScreenState* pen = hiddenEditor(root, Tool::pen);
    placeToolbar(chrome, pen, 90);
    caption(QStringLiteral("tool pen"), chrome, dark, QPoint(324, 66));

    EditorScreenState* select = hiddenEditor(root, Tool::select);
    // The session is moved into the editor and the state renewed before the toolbar is made, so
    // that the toolbar is built with the recording on.
    select->setRecordingSessionForTesting(std::make_unique<SceneRecording>());
    select->setState();
    placeToolbar(chrome, select, 290);
    caption(QStringLiteral("tool select, recording"), chrome, dark, QPoint(324, 266));

    EditorScreenState* narrow = hiddenEditor(root, Tool::hand);
    FooterToolbar* phone = placeToolbar(chrome, narrow, 490, 456);
    caption(QStringLiteral("456 wide, scrolled to the end"), chrome, dark, QPoint(412, 466));

    scene.settle = [phone] {
        // The end of the scroll range depends on the laid-out width, so the jump waits for this
        // step. It comes before settleGlass(), so that the glass settles with the toolbar already
        // scrolled.
        if (phone)
            phone->scrollView()->setOffset(phone->scrollView()->maxOffset());
        settleGlass();
        // The preference is the process's: back to the default for the scenes after.
        NotesAppearance::instance().handedness.reset();
    };
    return root;
}

}  // namespace

GALLERY_SCENE("editor-toolbar") { return toolbarScene(scene, false); }

GALLERY_SCENE("editor-toolbar-left-hand") { return toolbarScene(scene, true); }
