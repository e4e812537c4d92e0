/*
 * Keeps one process-wide list of functions and runs them afresh on each request, joining their
 * results in order of registration. Nothing is cached, so the font files are read again every
 * time.
 */
#include "shell/LicenceRegistry.h"

#include <QFile>

namespace notes {

namespace {

QList<LicenceRegistry::Collector>& collectors() {
    static QList<LicenceRegistry::Collector> all;
    return all;
}

}  // namespace

void LicenceRegistry::addCollector(Collector collector) { collectors().append(std::move(collector)); }

QList<LicenceEntry> LicenceRegistry::entries() {
    QList<LicenceEntry> all;
    for (const Collector& collector : collectors())
        all += collector();
    return all;
}

int LicenceRegistry::collectorCount() { return int(collectors().size()); }

void LicenceRegistry::reset() { collectors().clear(); }

void registerFontLicences(const QString& assetsFolder) {
    // The folder is captured by value because the collector can run long after this call has
    // returned.
    LicenceRegistry::addCollector([assetsFolder] {
        QList<LicenceEntry> entries;
        for (const QString& name : kBundledFontNames) {
            QFile file(assetsFolder + QStringLiteral("/fonts/") + name + QStringLiteral("-OFL.txt"));
            QString text;
            if (file.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(file.readAll());
            // Appended even when the file did not open, so the font is still listed by name.
            entries.append(LicenceEntry{{name}, text});
        }
        return entries;
    });
}

}  // namespace notes
