// The layers panel of the editor: the current page's drawing layers in a compact popover
// at the toolbar's layers cell. Every change is one undo step, a rebuild of the panel and
// a save.
//
// A control hands back the page and layer it showed. The page may have changed while the
// panel was open (an undo, a refresh from another pane of the same notebook): a change
// whose page is no longer current or whose layer is gone is ignored, and a reorder whose
// row no longer stands where it was is ignored too.

#include "editor/EditorScreenState.h"

#include "design/ToolBubble.h"
#include "editor/LayersPanel.h"
#include "model/Ids.h"
#include "shell/AskText.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>

#include <algorithm>

namespace notes {

namespace {

int layerIndex(const NotePage& page, const QString& layerId) {
    for (int i = 0; i < page.drawingLayers.size(); ++i)
        if (page.drawingLayers[i].id == layerId)
            return i;
    return -1;
}

class LayerChanges {
public:
    LayerChanges(EditorScreenState* editor, std::shared_ptr<QPointer<LayersPanel>> panel)
        : editor_(editor), panel_(std::move(panel)) {}

    // The current page while it is the one the panel showed and the editor and panel are shown.
    NotePagePtr page(const QString& pageId) const {
        if (!editor_ || !editor_->mounted() || !*panel_)
            return {};
        NotePagePtr current = editor_->page();
        return current && current->id == pageId ? current : NotePagePtr();
    }

    // One layer change: the undo step, the mutation in a state change, the panel, the save.
    void apply(const NotePagePtr& page, const std::function<void(NotePage&)>& mutate) const {
        editor_->checkpoint();
        editor_->setState([&] { mutate(*page); });
        if (*panel_)
            (*panel_)->rebuild();
        (void)editor_->persist();
    }

    void add(const QString& pageId) const {
        const NotePagePtr current = page(pageId);
        if (!current)
            return;
        apply(current, [](NotePage& page) {
            DrawingLayer layer;
            layer.id = newId();
            layer.name = QStringLiteral("レイヤー") + QString::number(page.drawingLayers.size() + 1);
            page.drawingLayers.append(layer);
            page.activeLayerId = layer.id;
        });
    }

    // A change of one layer, found by its id.
    void change(const QString& pageId, const QString& layerId, std::function<void(NotePage&, DrawingLayer&)> mutate) const {
        const NotePagePtr current = page(pageId);
        if (!current || layerIndex(*current, layerId) < 0)
            return;
        apply(current, [&](NotePage& page) {
            const int at = layerIndex(page, layerId);
            if (at >= 0)
                mutate(page, page.drawingLayers[at]);
        });
    }

    void rename(const QString& pageId, const QString& layerId) const {
        const NotePagePtr current = page(pageId);
        const int at = current ? layerIndex(*current, layerId) : -1;
        if (at < 0)
            return;
        AskTextOptions ask;
        ask.initial = current->drawingLayers[at].name;
        const LayerChanges self = *this;
        engine::whenDone(askText(editor_, LayersPanel::kRenameTitle, ask),
                         [self, pageId, layerId](QFuture<std::optional<QString>> answered) {
                             std::optional<QString> name;
                             if (answered.isFinished() && !answered.isCanceled() && answered.resultCount() > 0)
                                 name = answered.result();
                             const QString trimmed = name ? name->trimmed() : QString();
                             if (trimmed.isEmpty())
                                 return;
                             self.change(pageId, layerId,
                                         [trimmed](NotePage&, DrawingLayer& layer) { layer.name = trimmed; });
                         });
    }

    // Positions in the rows' order: the page's layers reversed.
    void reorder(const QString& pageId, const QString& layerId, int from, int to) const {
        const NotePagePtr current = page(pageId);
        if (!current)
            return;
        const int count = int(current->drawingLayers.size());
        if (from < 0 || from >= count || current->drawingLayers[count - 1 - from].id != layerId)
            return;
        to = std::clamp(to, 0, count - 1);
        if (to == from)
            return;
        apply(current, [from, to](NotePage& page) {
            QList<DrawingLayer> shown(page.drawingLayers.rbegin(), page.drawingLayers.rend());
            const DrawingLayer moved = shown.takeAt(from);
            shown.insert(to, moved);
            page.drawingLayers = QList<DrawingLayer>(shown.rbegin(), shown.rend());
        });
    }

private:
    QPointer<EditorScreenState> editor_;
    std::shared_ptr<QPointer<LayersPanel>> panel_;
};

}  // namespace

QFuture<void> EditorScreenState::showLayers(bool keepSelection) {
    if (!mounted() || router_.contactPointer() || busy())
        return engine::readyFuture();
    if (!keepSelection)
        setState([this] {
            finishText();
            selection_.clear();
        });
    auto panel = std::make_shared<QPointer<LayersPanel>>();
    const LayerChanges changes(this, panel);
    QPointer<EditorScreenState> guard(this);
    ToolBubbleOptions options;
    options.anchorKey = chromeState_.chromeKeys().value(QStringLiteral("layers"));
    options.maxHeight = LayersPanel::kMaxHeight;
    options.compact = true;
    ToolBubbleBuilder builder = answeringToolBubble<QString>([panel, changes, guard](auto, auto close,
                                                                                      QWidget* parent) -> QWidget* {
        LayersPanelActions actions;
        actions.close = close;
        actions.add = [changes](const QString& pageId) { changes.add(pageId); };
        actions.toggleVisible = [changes](const QString& pageId, const QString& layerId) {
            changes.change(pageId, layerId, [](NotePage&, DrawingLayer& layer) { layer.visible = !layer.visible; });
        };
        actions.toggleLocked = [changes](const QString& pageId, const QString& layerId) {
            changes.change(pageId, layerId, [](NotePage&, DrawingLayer& layer) { layer.locked = !layer.locked; });
        };
        actions.choose = [changes](const QString& pageId, const QString& layerId) {
            changes.change(pageId, layerId, [](NotePage& page, DrawingLayer& layer) { page.activeLayerId = layer.id; });
        };
        actions.rename = [changes](const QString& pageId, const QString& layerId) { changes.rename(pageId, layerId); };
        actions.reorder = [changes](const QString& pageId, const QString& layerId, int from, int to) {
            changes.reorder(pageId, layerId, from, to);
        };
        auto* made = new LayersPanel(
            [guard]() -> NotePagePtr { return guard && guard->mounted() ? guard->page() : NotePagePtr(); },
            std::move(actions), parent);
        *panel = made;
        // An undo or a refresh from another pane shows at once.
        if (guard)
            QObject::connect(guard.data(), &EditorScreenState::rebuilt, made, [made] { made->rebuild(); });
        return made;
    });
    auto done = engine::startedPromise<void>();
    engine::whenDone(showToolBubbleFor<QString>(this, builder, options),
                     [done](QFuture<std::optional<QString>>) { done->finish(); });
    return done->future();
}

}  // namespace notes
