/*
 * On Linux, advises huge pages for the whole 2 MiB pieces of a buffer, skipping buffers under 8
 * MiB.
 */
#include "documents/HugePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace notes {

void adviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (data == nullptr || bytes < 4 * kHugePage)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so neighbouring memory is not advised: 8 MiB starting
    // at 3 MiB gives 4 to 10 MiB.
    const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

QByteArray largeBuffer(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    adviseHugePages(bytes.data(), std::size_t(bytes.size()));
    return bytes;
}

}  // namespace notes
