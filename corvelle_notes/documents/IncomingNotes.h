#pragma once

namespace notes {

// The listener for files that other applications hand to this one (a notebook or a PDF
// opened with the application). This platform delivers none: starting it only marks it
// started, and nothing ever arrives.
class IncomingNotes {
public:
    // The one instance of the process.
    static IncomingNotes& instance();

    // Sets the listener up once; later calls do nothing.
    void initialize();
    bool initialized() const { return initialized_; }

private:
    IncomingNotes() = default;

    bool initialized_ = false;
};

}  // namespace notes
