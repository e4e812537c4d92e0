/*
 * Checks and encodes the pieces that callers contribute to the store's file names. Notebook ids
 * and avatar keys are accepted or refused as they stand, while an owner text is rewritten byte by
 * byte from its UTF-8 form. The two notebook name functions only append a suffix, so
 * isValidNotebookId has to be asked before them.
 */
#include "model/LocalStorePaths.h"

#include <QStandardPaths>

namespace notes::store_paths {

QString platformSupportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isValidNotebookId(QStringView id) {
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        // A plain range test, because QChar::isDigit would also accept the digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

namespace {

bool keptInComponent(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    // "*" is escaped as well: Windows refuses it in file names.
    case '-': case '_': case '.': case '!': case '~': case '\'': case '(': case ')':
        return true;
    default:
        return false;
    }
}

bool isWellFormedUtf16(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString encodeOwnerComponent(const QString& owner, bool* ok) {
    // toUtf8 puts a replacement in place of a lone surrogate, so different owners could end up
    // sharing one file name.
    if (!isWellFormedUtf16(owner)) {
        if (ok)
            *ok = false;
        return {};
    }
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = owner.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char byte : utf8) {
        if (keptInComponent(byte)) {
            out.append(QLatin1Char(byte));
        } else {
            // Without the cast a signed char above 7F would give a negative index into hex. The
            // letter é is the bytes C3 A9 and becomes %C3%A9.
            const auto value = static_cast<unsigned char>(byte);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[value >> 4]));
            out.append(QLatin1Char(hex[value & 0x0F]));
        }
    }
    if (ok)
        *ok = true;
    return out;
}

bool isValidAvatarKey(QStringView key) {
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool lowerHex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !lowerHex)
            return false;
    }
    return true;
}

QString notebookFileName(const QString& id) { return id + QStringLiteral(".json"); }

QString pageUpdateFolderName(const QString& id) { return id + QStringLiteral(".pages"); }

}  // namespace notes::store_paths
