#pragma once

#include <QByteArray>

#include <cstddef>

namespace notes {

// Asks the system to back the untouched memory of a large buffer with huge pages where it
// gives them on request, so filling it takes a few faults instead of one per 4 KiB (on
// virtual machines each of those costs microseconds: whole milliseconds per megabyte). Only
// the whole 2 MiB pieces inside the buffer are advised; small buffers and other systems are
// left as they are. Never fails.
void adviseHugePages(void* data, std::size_t bytes);

// A buffer of the given size, not initialised, advised as above.
QByteArray largeBuffer(qsizetype size);

}  // namespace notes
