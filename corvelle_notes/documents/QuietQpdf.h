#pragma once

#include <memory>

class QPDF;

namespace notes {

// An empty qpdf document that prints nothing: its notices, warnings and errors are
// dropped (failures still throw), so reading a damaged file leaves no trace on stderr.
std::unique_ptr<QPDF> quietQpdf();

}  // namespace notes
