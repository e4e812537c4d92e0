#pragma once

#include <QByteArray>
#include <QString>

namespace notes {

// The one way files are written: the bytes go to "<path>.tmp", which is flushed and
// synced to disk, renamed over the target, and the folder is synced. A reader sees the
// old file or the new one, never a part. On failure the target keeps its old content,
// the temporary file is removed and `error` (when given) says what failed.
// Callers serialise writes to the same file.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// The temporary sibling a write goes through.
QString atomicTempPath(const QString& path);

}  // namespace notes
