/*
 * Overrides two writes with ready futures and ignores their arguments, so callers awaiting them
 * simply go on.
 */
#include "model/CreationPreviewStore.h"

#include "engine/Futures.h"

namespace notes {

QFuture<void> CreationPreviewStore::save(const QString&, const QByteArray&) { return engine::readyFuture(); }

QFuture<void> CreationPreviewStore::writeLibraryOrder(const QString&) { return engine::readyFuture(); }

}  // namespace notes
