/*
 * Hands out a qpdf document that is silenced before it reads any input.
 */
#include "documents/QuietQpdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

namespace notes {

std::unique_ptr<QPDF> quietQpdf() {
    // A new logger leaves qpdf's shared default one unchanged.
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    auto pdf = std::make_unique<QPDF>();
    pdf->setLogger(logger);
    // Warnings are still collected for getWarnings().
    pdf->setSuppressWarnings(true);
    return pdf;
}

}  // namespace notes
