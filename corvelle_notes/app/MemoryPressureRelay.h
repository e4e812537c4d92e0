#pragma once

namespace notes {

// The channel on which the program's host reports that memory runs short.
inline constexpr const char* kMemoryPressureChannel = "corvelle/memory_pressure";

// Hands every "didHaveMemoryPressure" of the host on to MemoryPressure, so that the
// caches of PDF documents, pages and previews let go of what they keep.
void installMemoryPressureRelay();

}  // namespace notes
