#pragma once

// Reads an exported PDF through qpdf: each page's media box and the pixel sizes of the
// images it shows.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QSizeF>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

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

}  // namespace doctest
