#include "documents/MemoryPressure.h"

namespace notes {

MemoryPressure& MemoryPressure::instance() {
    static MemoryPressure* notice = new MemoryPressure();  // lives as long as the process
    return *notice;
}

}  // namespace notes
