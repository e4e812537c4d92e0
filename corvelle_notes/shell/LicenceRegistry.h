#pragma once

// The registry of licence texts that the application shows in its credits: collectors
// are added at start-up and run only when the entries are asked for, so no licence file
// is read before someone looks at them.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace notes {

struct LicenceEntry {
    QStringList packages;  // the names the licence is listed under
    QString text;
    bool operator==(const LicenceEntry&) const = default;
};

class LicenceRegistry {
public:
    using Collector = std::function<QList<LicenceEntry>()>;

    static void addCollector(Collector collector);
    // Runs every collector, in the order they were added.
    static QList<LicenceEntry> entries();
    static int collectorCount();
    // For tests.
    static void reset();
};

// The bundled fonts, in this order; each licence is "<assets>/fonts/<name>-OFL.txt".
inline const QStringList kBundledFontNames{QStringLiteral("KleeOne"), QStringLiteral("Yomogi"), QStringLiteral("YuseiMagic"),
                                           QStringLiteral("ZenKurenaido"), QStringLiteral("HinaMincho")};

// Adds the collector of the bundled fonts' licences, read from the assets folder when
// asked for (a file that cannot be read gives an empty text).
void registerFontLicences(const QString& assetsFolder);

}  // namespace notes
