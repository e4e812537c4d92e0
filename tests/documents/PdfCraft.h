#pragma once

// Small PDF documents written by hand for the tests: pages of any size in points (also
// sizes that no writer would make), each page filled with a colour over its left half so
// that renders can be checked by their pixels.

#include <QByteArray>
#include <QList>
#include <QSizeF>

namespace doctest {

struct CraftedPdfPage {
    QSizeF points;
    // The fill of the page's left half, RGB components 0..1.
    double red = 0.1, green = 0.3, blue = 0.8;
};

inline QByteArray craftPdf(const QList<CraftedPdfPage>& pages) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto number = [](double v) { return QByteArray::number(v, 'f', 3); };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const CraftedPdfPage& page = pages[i];
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.points.width()) + " " +
               number(page.points.height()) + "] /Contents " + QByteArray::number(4 + 2 * i) + " 0 R >>");
        const QByteArray content = number(page.red) + " " + number(page.green) + " " + number(page.blue) +
                                   " rg 0 0 " + number(page.points.width() / 2) + " " +
                                   number(page.points.height()) + " re f\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace doctest
