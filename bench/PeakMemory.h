#pragma once

// The peak resident memory of a piece of work in a benchmark: the kernel's high-water
// mark is reset before the work and read after it, less what was resident before.
// Linux only (/proc/self); a benchmark measuring this runs alone in its process.

#include <malloc.h>

#include <fstream>
#include <string>

namespace bench_support {

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes.
inline double statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
    }
    return 0;
}

class PeakMemory {
public:
    // Starts a measurement: freed memory is handed back and the high-water mark reset.
    PeakMemory() {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusBytes("VmRSS");
    }
    // The most memory resident at once since the start, beyond what was resident then.
    double peakBytes() const { return statusBytes("VmHWM") - before_; }

private:
    double before_ = 0;
};

}  // namespace bench_support
