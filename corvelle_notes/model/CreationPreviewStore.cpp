#include "model/CreationPreviewStore.h"

#include "model/LocalStoreWorker.h"

namespace notes {

QFuture<void> CreationPreviewStore::save(const QString&, const QByteArray&) { return store_worker::ready(); }

QFuture<void> CreationPreviewStore::writeLibraryOrder(const QString&) { return store_worker::ready(); }

}  // namespace notes
