#pragma once

namespace notes {

// Daily usage reporting. This platform reports nothing: starting it only marks it started.
class NotesUsage {
public:
    static void start();
    static bool started();
};

}  // namespace notes
