#include "documents/ZipFields.h"

#include <QDateTime>
#include <zlib.h>

namespace notes::zipfields {

uint32_t crc32(QByteArrayView data) {
    return uint32_t(::crc32_z(::crc32_z(0L, Z_NULL, 0),
                              reinterpret_cast<const Bytef*>(data.data()), size_t(data.size())));
}

namespace {

struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

DosStamp dosNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    DosStamp stamp;
    const int year = qBound(1980, d.year(), 2107);
    stamp.date = uint16_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
    stamp.time = uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return stamp;
}

class Writer {
public:
    explicit Writer(qsizetype size) : bytes_(size, Qt::Uninitialized) {}
    void u16(uint16_t v) {
        put(char(v & 0xff));
        put(char(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            put(char((v >> (8 * i)) & 0xff));
    }
    void raw(QByteArrayView data) {
        if (!data.isEmpty())
            memcpy(bytes_.data() + at_, data.data(), size_t(data.size()));
        at_ += data.size();
    }
    qsizetype position() const { return at_; }
    QByteArray take() {
        Q_ASSERT(at_ == bytes_.size());
        return std::move(bytes_);
    }

private:
    void put(char c) { bytes_.data()[at_++] = c; }
    QByteArray bytes_;
    qsizetype at_ = 0;
};

}  // namespace

QByteArray writeStoredZip(const QList<StoredEntry>& entries) {
    const DosStamp stamp = dosNow();
    qsizetype total = kEndFixed;
    for (const StoredEntry& e : entries)
        total += kLocalFixed + kCentralFixed + 2 * e.name.size() + e.data.size();

    QList<uint32_t> crcs;
    QList<uint32_t> offsets;
    Writer w(total);
    for (const StoredEntry& e : entries) {
        const uint32_t crc = crc32(e.data);
        crcs.append(crc);
        offsets.append(uint32_t(w.position()));
        w.u32(kLocalSignature);
        w.u16(20);
        w.u16(kUtf8NameFlag);
        w.u16(0);
        w.u16(stamp.time);
        w.u16(stamp.date);
        w.u32(crc);
        w.u32(uint32_t(e.data.size()));
        w.u32(uint32_t(e.data.size()));
        w.u16(uint16_t(e.name.size()));
        w.u16(0);
        w.raw(e.name);
        w.raw(e.data);
    }
    const qsizetype centralStart = w.position();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StoredEntry& e = entries[i];
        w.u32(kCentralSignature);
        w.u16(20);
        w.u16(20);
        w.u16(kUtf8NameFlag);
        w.u16(0);
        w.u16(stamp.time);
        w.u16(stamp.date);
        w.u32(crcs[i]);
        w.u32(uint32_t(e.data.size()));
        w.u32(uint32_t(e.data.size()));
        w.u16(uint16_t(e.name.size()));
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u32(kRegularFileAttributes);
        w.u32(offsets[i]);
        w.raw(e.name);
    }
    const qsizetype centralSize = w.position() - centralStart;
    w.u32(kEndSignature);
    w.u16(0);
    w.u16(0);
    w.u16(uint16_t(entries.size()));
    w.u16(uint16_t(entries.size()));
    w.u32(uint32_t(centralSize));
    w.u32(uint32_t(centralStart));
    w.u16(0);
    return w.take();
}

}  // namespace notes::zipfields
