#pragma once

// A PDF export under a progress card: the card sits in a form sheet that neither a tap
// outside nor the back action closes, shows the pages done and offers "取消", which stops
// the export at its next test of the cancel flag.

#include "documents/PdfExport.h"

#include <QFuture>
#include <QWidget>

#include <functional>

class QLabel;

namespace notes {

class NotesActionButton;

// What the card shows: a bar at done / total (running without end while the total is
// below 1), the line "done/totalページ" or, once cancelling, "取り消しています…", and the
// outlined button "取消", enabled while not cancelling.
class PdfExportProgressCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 440;

    PdfExportProgressCard(int done, int total, bool cancelling, std::function<void()> onCancel,
                          QWidget* parent = nullptr);

    void setProgress(int done, int total, bool cancelling);
    int done() const { return done_; }
    int total() const { return total_; }
    bool cancelling() const { return cancelling_; }
    bool indeterminate() const { return total_ < 1; }
    QString line() const;
    NotesActionButton* cancelButton() const { return cancel_; }

    // The card in its glass dialog ("PDF作成中", 440 wide), as the sheet shows it.
    static QWidget* dialog(PdfExportProgressCard* card);

Q_SIGNALS:
    // The shown line changed (to `line`).
    void lineChanged(const QString& line);

private:
    void refresh();

    int done_;
    int total_;
    bool cancelling_;
    std::function<void()> onCancel_;
    QWidget* bar_ = nullptr;
    QLabel* line_ = nullptr;
    NotesActionButton* cancel_ = nullptr;
};

// Runs notebooksPdf under the progress card pushed on the context's root navigator: the
// card shows first, the export starts one turn of the event loop later, and whichever way
// it ends the card is removed (and has closed) before the future completes with the PDF
// bytes or the export's failure (PdfExportCancelled after "取消"). Without a navigator the
// export runs without a card.
QFuture<QByteArray> createPdfWithProgress(QWidget* context, QList<NotebookPtr> notebooks,
                                          PdfExportOptions options = {});

}  // namespace notes
