#pragma once

#include "model/LocalStore.h"

namespace notes {

// The store behind the catalogue of the experiments screen's creation preview: its
// notebook saves and order writes complete at once and write nothing; every other
// operation is the ordinary store's, on the real notebook folder and state files. Being
// a derived kind, it scans through readAll, keeps no page updates and no previews.
class CreationPreviewStore : public LocalStore {
public:
    using LocalStore::LocalStore;

    QFuture<void> save(const QString& id, const QByteArray& text) override;
    QFuture<void> writeLibraryOrder(const QString& text) override;
};

}  // namespace notes
