#pragma once

// Handing finished files to the desktop: the save dialog, sharing (which on this desktop
// saves each file through the save dialog) and printing a PDF document. All three go
// through the program's platform channels.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <exception>

namespace notes {

// One finished file: its name, MIME type and bytes.
struct PlatformFile {
    QString name;
    QString mimeType;
    QByteArray bytes;
};

// The save dialog's filter for a MIME type: a label and the extensions it shows
// ("application/pdf" → "PDF", {"pdf"}). An unknown type gives the suggested name's
// extension, or no filter when it has none.
struct SaveFilter {
    QString label;
    QStringList extensions;
};
SaveFilter saveFilterFor(const QString& mimeType, const QString& suggestedName);

// Asks where to save the bytes with the file-selector channel's "getSavePath" (the
// suggested name and the filter of the MIME type), then writes them there through the
// one atomic write. Completes with true once written, false when the dialog was
// cancelled; fails when the platform has no save dialog or the file cannot be written. A
// chosen name without an extension gets the suggested name's.
QFuture<bool> saveFileAs(QByteArray bytes, QString suggestedName, QString mimeType);

// The open dialog of the file-selector channel ("openFiles", or "openFile" for one file)
// with one filter: the chosen paths, none when cancelled; fails when the dialog fails.
QFuture<QStringList> openFilesWithDialog(QString filterLabel, QStringList extensions, bool several = true);

// This desktop has no share sheet: each file is saved through saveFileAs, one after
// another. Completes with true when all were saved, false at the first cancelled dialog
// (the files saved before it stay); fails like saveFileAs.
QFuture<bool> shareFiles(QList<PlatformFile> files);

// How a print request ended.
enum class PrintOutcome { Printed, Cancelled };

// Hands a PDF document to the printing channel's "printPdf" {name, bytes}: the print
// dialog, then the pages to the printer. Fails when the platform cannot print or the
// document cannot be laid out.
QFuture<PrintOutcome> printPdf(QString documentName, QByteArray pdf);

// The sentence a screen shows for a failed export or print: the Japanese message of a
// format error (a notebook that breaks a rule of the file format says which), else the
// screen's own generic sentence.
QString exportFailureSentence(const std::exception_ptr& failure, const QString& generic);

// Whether the failure is the user's cancellation of a PDF export (shown as nothing).
bool isCancelledPdfExport(const std::exception_ptr& failure);

}  // namespace notes
