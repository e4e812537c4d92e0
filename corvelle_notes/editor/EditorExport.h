#pragma once

// The editor's export: the header's "ダウンロード" asks for a format next to the button,
// then writes the open notebook as a Quillvane file, a PDF of all its pages or a PNG of
// the current page, and hands the file on (on this desktop: the save dialog). The whole
// export runs under the editor's busy state; a second export while it runs does nothing.
//
// The component reaches the editor only through the narrow view below, which the editor
// fills when it builds the component.

#include "documents/PdfEngine.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QString>

#include <functional>

class QWidget;

namespace notes {

struct EditorExportView {
    // The editor's widget: sheets and cards open over its window.
    std::function<QWidget*()> context;
    // The download button, or null while there is none.
    std::function<QWidget*()> anchor;
    // The editor is still shown.
    std::function<bool()> shown;
    std::function<bool()> busy;
    // In one state change: ends text editing and sets busy (true), or clears busy (false).
    std::function<void(bool busy)> setBusy;
    std::function<NotebookPtr()> notebook;
    std::function<NotePagePtr()> currentPage;
    // The editor's open background PDF, or none.
    std::function<PdfDocumentPtr()> pdfDocument;
    // The editor's top notice.
    std::function<void(const QString&)> notice;
};

class EditorExport {
public:
    static inline const QString kFailed = QStringLiteral("書き出せませんでした。PDF読み込み完了や空き容量を確認してください。");

    explicit EditorExport(EditorExportView view);

    // Asks for the format at the download button; a choice made while the editor is still
    // shown runs exportAs. Nothing happens when the button is not laid out or the panel
    // closes without a choice.
    QFuture<void> exportMenu();

    // Exports as "cvleaf-share", "png" or any other value (a PDF). Completes when the
    // export has ended and busy is cleared; does nothing while the editor is busy.
    QFuture<void> exportAs(const QString& kind);

private:
    EditorExportView view_;
};

}  // namespace notes
