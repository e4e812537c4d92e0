#pragma once

#include "model/FormatError.h"

#include <QString>

#include <optional>

namespace notes {

// A failure of a call of the maker's service that carries the sentence to show
// (`message`) and the service's machine code of the failure, when it sent one.
class CorvelleApiFailure : public FormatError {
public:
    CorvelleApiFailure(QString message, std::optional<QString> code);

    const std::optional<QString>& code() const { return code_; }
    void raise() const override { throw *this; }
    CorvelleApiFailure* clone() const override { return new CorvelleApiFailure(*this); }

private:
    std::optional<QString> code_;
};

}  // namespace notes
