#pragma once

// Small pieces the library screen tests share: the library clock's local time, the
// starter notebook of an empty catalogue, and the visible widget of a kind.

#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>

namespace library_testing {

inline notes::LocalDateTime localTime(const QDateTime& time) {
    return notes::LocalDateTime::fromEpochMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

// The starter notebook of an empty catalogue is a tombstone, so it shows nowhere.
inline notes::NotebookPtr tombstone() {
    auto starter = std::make_shared<notes::Notebook>(QStringLiteral("starter"));
    starter->deleted = true;
    starter->purged = true;
    return starter;
}

// The first visible widget of type T (named `name`, when given) inside `root`.
template <typename T>
T* visibleIn(QWidget* root, const QString& name = QString()) {
    for (T* each : root->findChildren<T*>(name)) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

}  // namespace library_testing
