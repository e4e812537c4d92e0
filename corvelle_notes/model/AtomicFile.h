#pragma once

#include <QByteArray>
#include <QString>

namespace notes {

// The one way files are written: the bytes go to "<path>.tmp", which is flushed and
// synced to disk, renamed over the target, and the folder is synced. A reader sees the
// old file or the new one, never a part. On failure the target keeps its old content,
// the temporary file is removed and `error` (when given) says what failed.
// Two writes of one file at once would share the temporary file: the file store writes
// each of its files one at a time (LocalStoreWriteQueue.h), and other callers keep to
// files that nothing else writes.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// The temporary sibling a write goes through.
QString atomicTempPath(const QString& path);

}  // namespace notes
