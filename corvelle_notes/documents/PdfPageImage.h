#pragma once

#include "documents/ImageHandle.h"
#include "documents/PdfEngine.h"

#include <QFuture>
#include <QSize>

#include <functional>
#include <optional>

namespace notes {

// Renders the whole page of 1-based `pageNumber` at `size` pixels and gives an image of
// it, or a null image when the engine gives no pixels. The engine's pixel buffer is
// released whether making the image worked or not. Failures of the engine are passed on.
QFuture<ImageHandle> renderPdfPageImage(const PdfDocumentPtr& document, int pageNumber, QSize size);

// The renderer the page caches and page surfaces use; tests put an engine of their own in
// its place.
using PdfPageRenderer = std::function<QFuture<ImageHandle>(const PdfDocumentPtr& document, int pageNumber, QSize size)>;

// The size of page `pageNumber` (1-based) in points; none when the document has no such
// page or the size is zero, negative or not finite.
std::optional<PdfPageInfo> usablePdfPage(const PdfDocument& document, int pageNumber);

}  // namespace notes
