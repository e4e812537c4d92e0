#pragma once

// Reads an exported PDF through qpdf: each page's media box and the pixel sizes of the
// images it shows, and the problems qpdf's own check finds in it.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <exception>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Pl_Discard.hh>

namespace doctest {

struct InspectedPdfPage {
    QSizeF mediaBox;
    QList<QSize> images;
};

inline QList<InspectedPdfPage> inspectPdf(const QByteArray& bytes) {
    QPDF pdf;
    pdf.processMemoryFile("export.pdf", bytes.constData(), size_t(bytes.size()));
    QList<InspectedPdfPage> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle box = page.getMediaBox();
        InspectedPdfPage inspected;
        inspected.mediaBox = QSizeF(box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue(),
                                    box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue());
        for (auto& [name, image] : page.getImages()) {
            QPDFObjectHandle dict = image.getDict();
            inspected.images.append(QSize(int(dict.getKey("/Width").getIntValue()),
                                          int(dict.getKey("/Height").getIntValue())));
        }
        pages.append(inspected);
    }
    return pages;
}

// What the command-line check of qpdf ("qpdf --check") reports, done as it does it: the
// whole file is written nowhere with every stream it can decode decoded (the page images
// through their predictors too), and every page's content stream is parsed. Each warning
// or error is one entry; none for a sound file.
inline QStringList qpdfCheckProblems(const QByteArray& bytes) {
    class DiscardContents : public QPDFObjectHandle::ParserCallbacks {
    public:
        void handleObject(QPDFObjectHandle) override {}
        void handleEOF() override {}
    };
    QStringList problems;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("export.pdf", bytes.constData(), size_t(bytes.size()));
        {
            Pl_Discard discard;
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&discard);
            writer.setDecodeLevel(qpdf_dl_all);
            writer.write();
        }
        DiscardContents contents;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
            page.parseContents(&contents);
        for (const QPDFExc& warning : pdf.getWarnings())
            problems.append(QString::fromStdString(warning.what()));
    } catch (const std::exception& error) {
        problems.append(QString::fromStdString(error.what()));
    }
    return problems;
}

}  // namespace doctest
