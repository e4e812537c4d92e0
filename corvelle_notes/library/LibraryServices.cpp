/*
 * Keeps one process-wide set of library services, empty until install() replaces it whole, and
 * lends it out read-only.
 */
#include "library/LibraryServices.h"

namespace notes {

namespace {
LibraryServices& current() {
    static LibraryServices services;
    return services;
}
}  // namespace

const LibraryServices& LibraryServices::installed() { return current(); }

void LibraryServices::install(LibraryServices services) { current() = std::move(services); }

}  // namespace notes
