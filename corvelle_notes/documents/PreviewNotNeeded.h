#pragma once

#include <QException>

namespace notes {

// Ends a preview render that nobody wants any more or that met ink input; callers ask
// again later and show nothing meanwhile.
class PreviewNotNeeded : public QException {
public:
    const char* what() const noexcept override { return "The preview is not needed"; }
    void raise() const override { throw *this; }
    PreviewNotNeeded* clone() const override { return new PreviewNotNeeded(*this); }
};

}  // namespace notes
