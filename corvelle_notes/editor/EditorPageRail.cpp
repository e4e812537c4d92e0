// The page rail's behaviour (what its gestures and menus do to the notebook) and the
// editor's page-list component.

#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"

#include "editor/EditorDocument.h"
#include "editor/PageRail.h"

#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "design/NotesPopoverHeader.h"
#include "design/PageDeletionConfirm.h"
#include "design/ToolBubble.h"
#include "documents/PageImagesZip.h"
#include "documents/PdfDocumentReuse.h"
#include "documents/PdfPageWarmup.h"
#include "documents/RenderNotePage.h"
#include "model/PageFlags.h"
#include "shell/PdfExportProgress.h"
#include "shell/PlatformFiles.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include "engine/Futures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace notes {

namespace {

struct FlagColor {
    quint32 color;
    const char* label;
};

// The colour number is also the option value and what is stored on a flagged page, so changing a
// number here leaves pages flagged with the old one without a matching row. The array order is the
// row order.
const FlagColor kFlagColors[] = {
    {0xFFC49B30, "黄色"}, {0xFFDF5656, "赤"}, {0xFFE68AAE, "ピンク"},
    {0xFF509E77, "緑"},   {0xFF3E5D83, "青"}, {0xFF9371B8, "紫"},
};

// A bookmark glyph for the chooser's rows: filled in a colour, outlined, or with a cross.
class FlagGlyph : public QWidget {
public:
    // Filled, Outlined and Remove share the bookmark path; Page draws a plain sheet instead.
    enum class Kind { Filled, Outlined, Remove, Page };
    // The drawing below uses fixed coordinates inside this 22 by 22 square, so size and path have
    // to change together.
    FlagGlyph(Kind kind, QColor color) : kind_(kind), color_(color) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An invalid colour, the default of flagOption, means the text colour of the palette, so
        // uncoloured glyphs follow the theme.
        const QColor ink = color_.isValid() ? color_ : palette().color(QPalette::WindowText);
        if (kind_ == Kind::Page) {
            painter.setPen(QPen(ink, 1.6));
            painter.drawRoundedRect(QRectF(5, 3, 12, 16), 2, 2);
            return;
        }
        // A bookmark 10 wide and 16 high; the point at (11, 15) cuts the notch 4 units up from the
        // bottom edge.
        QPainterPath path;
        path.moveTo(6, 3);
        path.lineTo(16, 3);
        path.lineTo(16, 19);
        path.lineTo(11, 15);
        path.lineTo(6, 19);
        path.closeSubpath();
        if (kind_ == Kind::Filled) {
            painter.fillPath(path, ink);
        } else {
            painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
        // Drawn over the outline from the branch above. The cross spans 7 to 12 vertically and so
        // stays clear of the notch at 15.
        if (kind_ == Kind::Remove) {
            painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(8.5, 7), QPointF(13.5, 12));
            painter.drawLine(QPointF(13.5, 7), QPointF(8.5, 12));
        }
    }

private:
    Kind kind_;
    QColor color_;
};

// Builds one chooser row. The icon is given as a factory, so each request creates a new glyph
// widget. The key contains the value, for example "page-flag-option-0" for the row with value 0.
series::SeriesChoiceOption flagOption(qint64 value, const QString& label, FlagGlyph::Kind kind, QColor color = {}) {
    series::SeriesChoiceOption option;
    option.value = QVariant::fromValue(value);
    option.label = series::SeriesView::text(label);
    option.icon = series::SeriesView::widget([kind, color] { return new FlagGlyph(kind, color); });
    option.key = QStringLiteral("page-flag-option-") + QString::number(value);
    return option;
}

}  // namespace

// A fixed near-black in the dark theme. In the light theme the low container surface is used, or
// the plain surface when the scheme has 0 there.
QColor EditorScreenState::pageRailColor() const {
    const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
    return series::Theme::of(this).isDark()
               ? QColor::fromRgba(0xFF141416)
               : QColor::fromRgba(scheme.surfaceContainerLow ? scheme.surfaceContainerLow : scheme.surface);
}

// One rail is kept and reused: the first call creates it, later calls move it to the given parent
// if that differs. Each call also refreshes it, so the caller gets a rail matching the current
// state.
PageRail* EditorScreenState::pageRail(QWidget* parent) {
    if (!pageRail_)
        pageRail_ = new PageRail(this, parent);
    else if (pageRail_->parentWidget() != parent)
        pageRail_->setParent(parent);
    pageRail_->refresh();
    // Needed after a move as well, because setParent hides a widget.
    pageRail_->show();
    return pageRail_;
}

// Ids of the pages that match the current flag filter, in notebook order. reorderRailPages relies
// on that order and on the same match test.
QStringList EditorScreenState::railListedIds() const {
    QStringList ids;
    for (const NotePagePtr& page : screen_.notebook->pages)
        if (pageMatchesFlag(*page, chromeState_.pageFlagFilter()))
            ids.append(page->id);
    return ids;
}

// Applies a new page order given as ids. With a filter set, order covers just the listed pages and
// is first merged into the full list. Everything is validated before the notebook is touched, so
// false means nothing changed.
bool EditorScreenState::reorderRailPages(const QStringList& order) {
    if (router_.contactPointer() || busy())
        return false;
    const NotebookPtr notebook = screen_.notebook;
    QStringList full;
    if (chromeState_.pageFlagFilter()) {
        const QStringList listed = railListedIds();
        // Both tests are needed: for listed pages a and b, the set comparison refuses a, a and the
        // size refuses a, b, b.
        if (order.size() != listed.size() || QSet<QString>(order.begin(), order.end()) != QSet<QString>(listed.begin(), listed.end()))
            return false;
        // Unlisted pages keep their places and the listed places are filled from order in turn.
        // With pages A, B, C, D, listed B and D and order D, B, the full list becomes A, D, C, B.
        // The check above guarantees that order has an entry for each listed place.
        qsizetype next = 0;
        for (const NotePagePtr& page : notebook->pages)
            full.append(pageMatchesFlag(*page, chromeState_.pageFlagFilter()) ? order[next++] : page->id);
    } else {
        full = order;
    }
    QHash<QString, NotePagePtr> byId;
    for (const NotePagePtr& page : notebook->pages)
        byId.insert(page->id, page);
    // Equal count, no duplicates and, in the loop below, only known ids: together they make full a
    // permutation, so no page can be lost or doubled.
    if (full.size() != notebook->pages.size() || QSet<QString>(full.begin(), full.end()).size() != full.size())
        return false;
    for (const QString& id : full)
        if (!byId.contains(id))
            return false;
    // Read before the reorder, since afterwards the old index may point to a different page.
    const QString currentId = page()->id;
    setState([&] {
        // Text editing ends while the old index still leads to the page being edited.
        finishText();
        QList<NotePagePtr> pages;
        pages.reserve(full.size());
        for (const QString& id : full)
            pages.append(byId.value(id));
        notebook->pages = std::move(pages);
        // Keeps the same page open at its new place: if B is open and the order becomes C, A, B,
        // the index becomes 2.
        document().setIndex(int(full.indexOf(currentId)));
    });
    persist();
    return true;
}

// Handles a tap on a page tile in one of two modes. With nothing selected a plain tap opens the
// page; once a selection exists, plain taps add or remove pages. Unselecting the last page
// therefore returns to opening.
void EditorScreenState::railTileTap(const QString& pageId, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (busy())
        return;
    const int at = pageIndexOf(pageId);
    if (at < 0)
        return;
    // Ctrl+click or a right click starts (or extends) a selection.
    if (button == Qt::RightButton || (modifiers & Qt::ControlModifier)) {
        if (router_.contactPointer())
            return;
        // Only Ctrl toggles. A plain right click on a page that is already selected leaves it
        // selected.
        if (chromeState_.railSelection().contains(pageId) && (modifiers & Qt::ControlModifier))
            setState([&] { chromeState_.unselectRailPage(pageId); });
        else
            setState([&] { chromeState_.selectRailPage(pageId); });
        return;
    }
    if (chromeState_.railSelection().isEmpty())
        return changePage(at);
    setState([&] {
        if (chromeState_.railSelection().contains(pageId))
            chromeState_.unselectRailPage(pageId);
        else
            chromeState_.selectRailPage(pageId);
    });
}

// One chooser for two jobs. Without a page index it sets the rail's flag filter; with one it sets
// or removes that page's flag. The returned future ends after the choice is applied, or at once
// when the control is hidden or the index is out of range.
QFuture<void> EditorScreenState::choosePageFlag(QWidget* control, std::optional<int> pageIndex) {
    if (!control || !control->isVisible())
        return engine::readyFuture();
    QList<series::SeriesChoiceOption> options;
    NotesGlassChoicesArgs args;
    args.width = 210;
    QString pageId;
    if (!pageIndex) {
        // In this mode -2 stands for no filter, -1 for pages with a flag and 0 for pages without.
        // Colour values are widened from unsigned 32-bit numbers and stay positive, so they cannot
        // collide with these.
        args.value = QVariant::fromValue(qint64(chromeState_.pageFlagFilter().value_or(-2)));
        options << flagOption(-2, QStringLiteral("すべてのページ"), FlagGlyph::Kind::Page)
                << flagOption(-1, QStringLiteral("付箋あり"), FlagGlyph::Kind::Filled)
                << flagOption(0, QStringLiteral("付箋なし"), FlagGlyph::Kind::Outlined);
    } else {
        if (*pageIndex < 0 || *pageIndex >= screen_.notebook->pages.size())
            return engine::readyFuture();
        const NotePagePtr& page = screen_.notebook->pages[*pageIndex];
        // The page is remembered by id because pages may be moved or deleted while the chooser is
        // open, which would make the index point elsewhere.
        pageId = page->id;
        // The row marked as current: 0, the remove row, for an unflagged page, and the default
        // colour for a flag stored without one.
        args.value = QVariant::fromValue(qint64(page->bookmark ? page->bookmarkColor.value_or(NotePage::kDefaultFlagColor) : 0));
        options << flagOption(0, QStringLiteral("付箋を外す"), FlagGlyph::Kind::Remove);
    }
    for (const FlagColor& flag : kFlagColors)
        options << flagOption(qint64(flag.color), QString::fromUtf8(flag.label), FlagGlyph::Kind::Filled,
                              QColor::fromRgba(flag.color));
    auto promise = engine::startedPromise<void>();
    QPointer<EditorScreenState> self(this);
    engine::whenDone(showNotesGlassChoices(control, series::seriesAnchorRect(control), options, args),
                     [self, pageIndex, pageId, promise](QFuture<std::optional<series::SeriesChoiceResult>> chosen) {
                         std::optional<series::SeriesChoiceResult> result;
                         // A failed chooser is treated like a dismissed one; reading its result
                         // would throw.
                         if (!engine::failureOf(chosen))
                             result = chosen.result();
                         if (result && self && self->mounted_) {
                             const qint64 value = result->value.toLongLong();
                             if (!pageIndex) {
                                 self->setState([&] {
                                     self->chromeState().setPageFlagFilter(value == -2 ? std::nullopt : std::optional<qint64>(value));
                                     // The selection may contain pages the new filter does not
                                     // list, so it is not carried over.
                                     self->chromeState().clearRailSelection();
                                 });
                             } else if (const int at = self->pageIndexOf(pageId); at >= 0) {
                                 const NotePagePtr page = self->screen_.notebook->pages[at];
                                 self->setState([&] {
                                     // Flag and colour are set together: 0 clears both, any other
                                     // value is stored as the colour.
                                     page->bookmark = value != 0;
                                     page->bookmarkColor = value != 0 ? std::optional<qint64>(value) : std::nullopt;
                                 });
                                 // The flagged page need not be the current one, so it is queued
                                 // for saving by its id.
                                 self->saves_.enqueue(pageId);
                                 self->persist();
                             }
                         }
                         promise->finish();
                     });
    return promise->future();
}

// Shows the menu for the pages selected in the rail. The popover answers with a row's value: "all"
// is handled here, the others go to selectedPageAction. Without the anchor button nothing opens.
QFuture<void> EditorScreenState::pageSelectionMenu() {
    QWidget* anchor = chromeState_.railSelectionActionKey();
    if (!anchor)
        return engine::readyFuture();
    // Counted once on opening, for the header text only. The action reads the selection again when
    // it runs.
    const int count = int(chromeState_.railSelection().size());
    ToolBubbleOptions options;
    options.anchorKey = anchor;
    options.compact = true;
    options.maxWidth = 300;
    options.maxHeight = 330;
    options.side = true;
    const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
    const QRgb error = scheme.error;
    const QRgb text = scheme.onSurface;
    // Captures plain values instead of the editor, so building the content does not depend on the
    // editor's lifetime.
    auto builder = [count, error, text](QWidget* parent) -> QWidget* {
        auto* content = new QWidget(parent);
        content->setObjectName(QStringLiteral("page-selection-menu"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(0);
        auto* header = new NotesPopoverHeader(QString::number(count) + QStringLiteral("ページを選択"), {},
                                              QStringLiteral("設定を閉じる"), nullptr, 17, content);
        column->addWidget(header);
        struct Row {
            const char* value;
            const char* label;
            QImage icon;
        };
        // The icons are rendered as images, so they need the pixel ratio to stay sharp on dense
        // screens.
        const qreal ratio = content->devicePixelRatioF();
        const Row rows[] = {
            {"all", "すべて選択", series::SeriesGlyph::render(QStringLiteral("select_all_outlined"), 22, text, ratio)},
            {"png", "画像で書き出す", series::SeriesGlyph::render(QStringLiteral("image_outlined"), 22, text, ratio)},
            {"pdf", "PDFで書き出す",
             series::SeriesGlyph::render(QStringLiteral("picture_as_pdf_outlined"), 22, text, ratio)},
            {"delete", "ページを削除", NotesIcon::render(QStringLiteral("trash"), 22, error, false, ratio)}};
        for (const Row& row : rows) {
            // The value names the button and is also the popover's answer, so it must match the
            // strings tested in the callback and in selectedPageAction.
            const QString value = QString::fromLatin1(row.value);
            auto* button = new QPushButton(QIcon(QPixmap::fromImage(row.icon)), QString::fromUtf8(row.label), content);
            button->setObjectName(QStringLiteral("page-selection-") + value);
            button->setFlat(true);
            button->setMinimumHeight(44);
            button->setIconSize(QSize(22, 22));
            button->setCursor(Qt::PointingHandCursor);
            const QRgb color = value == QLatin1String("delete") ? error : text;
            button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none;"
                                                 " color: %1; }")
                                      .arg(QColor::fromRgba(color).name()));
            // Closes the popover and passes the value on as its answer.
            QObject::connect(button, &QPushButton::clicked, content, [content, value] { popToolBubble(content, value); });
            column->addWidget(button);
        }
        return content;
    };
    auto promise = engine::startedPromise<void>();
    QPointer<EditorScreenState> self(this);
    engine::whenDone(showToolBubbleFor<QString>(anchor, builder, options), [self, promise](QFuture<std::optional<QString>> chosen) {
        std::optional<QString> value;
        if (!engine::failureOf(chosen))
            value = chosen.result();
        if (!value || !self || !self->mounted_)
            return promise->finish();
        if (*value == QLatin1String("all")) {
            self->setState([&] {
                for (const NotePagePtr& page : self->screen_.notebook->pages)
                    self->chromeState().selectRailPage(page->id);
            });
            return promise->finish();
        }
        engine::whenDone(self->selectedPageAction(*value), [promise](QFuture<void>) { promise->finish(); });
    });
    return promise->future();
}

// Deletes or exports the selected pages. Deleting asks first. An export sets busy, produces the
// bytes, offers them for saving and clears busy through the shared end handler. Returns a finished
// future when the editor is busy, a pointer is in contact, nothing is selected or the action is
// unknown.
QFuture<void> EditorScreenState::selectedPageAction(const QString& action) {
    if (busy() || router_.contactPointer())
        return engine::readyFuture();
    // Before the pages are read: text still being composed is committed and empty text boxes are
    // dropped, so the export shows the finished page.
    finishText();
    const NotebookPtr notebook = screen_.notebook;
    QList<PageImageEntry> selected;
    // Collected in notebook order, not in the order of selection, with positions counted from 1:
    // selecting page 5 and then page 2 gives the entries 2 and 5.
    for (qsizetype i = 0; i < notebook->pages.size(); ++i)
        if (chromeState_.railSelection().contains(notebook->pages[i]->id))
            selected.append({int(i) + 1, notebook->pages[i]});
    if (selected.isEmpty())
        return engine::readyFuture();
    QPointer<EditorScreenState> self(this);
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();

    if (action == QLatin1String("delete")) {
        // A notebook keeps at least one page, so deleting all of them is refused with a notice.
        if (selected.size() == notebook->pages.size()) {
            notice(kKeepOnePage);
            return engine::readyFuture();
        }
        // Ids stay valid while the confirmation is open, even if the page order changes meanwhile.
        QSet<QString> ids;
        for (const PageImageEntry& entry : selected)
            ids.insert(entry.page->id);
        engine::whenDone(confirmNotebookPageDeletion(this, int(selected.size())), [self, ids, promise](QFuture<bool> asked) {
            if (!engine::answeredYes(asked) || !self || !self->mounted_)
                return promise->finish();
            engine::whenDone(self->document().removeNotebookPages(ids), [promise](QFuture<void>) { promise->finish(); });
        });
        return future;
    }
    // Must come before busy is set, because this return does not pass through end and would leave
    // the editor busy.
    if (action != QLatin1String("png") && action != QLatin1String("pdf"))
        return engine::readyFuture();

    setState([this] { setBusy(true); });
    // Every export path ends here once. It clears busy and shows a notice for a failure other than
    // a cancelled PDF export. The promise is finished even if the editor is gone, so a waiting
    // caller is released.
    auto end = [self, promise](std::exception_ptr failure) {
        if (self && self->mounted_) {
            if (failure && !isCancelledPdfExport(failure))
                self->notice(kPagesExportFailed);
            self->setState([&] { self->setBusy(false); });
        }
        promise->finish();
    };
    QFuture<QByteArray> producing;
    QString extension;
    QString mime;
    try {
        if (action == QLatin1String("pdf")) {
            QList<NotePagePtr> pages;
            for (const PageImageEntry& entry : selected)
                pages.append(std::const_pointer_cast<NotePage>(entry.page));
            // A temporary notebook with just the selected pages. It shares the page objects and
            // the PDF with the real one, so nothing is copied here.
            auto partial = std::make_shared<Notebook>(notebook->title, NotebookOptions{.pages = pages, .pdf = notebook->pdf});
            producing = createPdfWithProgress(this, {partial});
            extension = QStringLiteral("pdf");
            mime = QStringLiteral("application/pdf");
        } else if (selected.size() == 1) {
            // A single page is saved as a plain image; two or more go into an archive.
            producing = document().renderPage(std::const_pointer_cast<NotePage>(selected.first().page));
            extension = QStringLiteral("png");
            mime = QStringLiteral("image/png");
        } else {
            // The archive is built from snapshots, and each keeps its position in the notebook.
            QList<PageImageEntry> snapshots;
            for (const PageImageEntry& entry : selected)
                snapshots.append({entry.position, previewPageSnapshot(*entry.page)});
            producing = pageImagesZip(snapshots, document().pdfDocument());
            extension = QStringLiteral("zip");
            mime = QStringLiteral("application/zip");
        }
    } catch (...) {
        // An exception thrown while starting becomes a failed future, so it reaches the same
        // callback as a later failure and busy is cleared there.
        producing = engine::failedFuture<QByteArray>(std::current_exception());
    }
    engine::whenDone(producing, [self, end, extension, mime](QFuture<QByteArray> made) {
        if (const std::exception_ptr failure = engine::failureOf(made))
            return end(failure);
        // With the editor gone there is nothing to save from; end still finishes the promise.
        if (!self || !self->mounted_)
            return end(nullptr);
        // Busy lasts until the save has ended as well. A result of false, unlike a failure, ends
        // without a notice.
        engine::whenDone(saveFileAs(made.result(), QStringLiteral("Quillvane-pages.") + extension, mime),
                         [end](QFuture<bool> saved) { end(engine::failureOf(saved)); });
    });
    return future;
}

}  // namespace notes
