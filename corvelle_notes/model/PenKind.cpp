/*
 * Translates pen kinds to and from the names strokes are stored with, and to the labels shown on
 * screen. One table, kKinds, serves both penKindName and penKindOf, so the two directions agree,
 * while the labels come from a switch of their own. PenKind::other has no row: it is what a search
 * without a match returns.
 */
#include "model/PenKind.h"

#include <array>
#include <utility>

namespace notes {

namespace {

// A kind without a row here would get an empty name and its text would read back as `other`.
constexpr std::array<std::pair<PenKind, const char16_t*>, 12> kKinds{{
    {PenKind::pen, u"pen"},
    {PenKind::ballpoint, u"ballpoint"},
    {PenKind::fountain, u"fountain"},
    {PenKind::brush, u"brush"},
    {PenKind::pencil, u"pencil"},
    {PenKind::crayon, u"crayon"},
    {PenKind::permanent, u"permanent"},
    {PenKind::marker, u"marker"},
    {PenKind::cover, u"cover"},
    {PenKind::fineliner, u"fineliner"},
    {PenKind::felt, u"felt"},
    {PenKind::calligraphy, u"calligraphy"},
}};

}  // namespace

QString penKindName(PenKind kind) {
    // The names are made once: the strokes written with a kind share its name.
    static const std::array<QString, kKinds.size() + 1> names = [] {
        // One slot more than the table has rows: `other` is the last enumerator, with value 12,
        // and its slot keeps the null QString it starts with.
        std::array<QString, kKinds.size() + 1> made;
        for (const auto& [k, text] : kKinds)
            made[size_t(k)] = QString::fromUtf16(text);
        return made;
    }();
    return names[size_t(kind)];
}

PenKind penKindOf(QStringView name) {
    for (const auto& [kind, text] : kKinds)
        if (name == QStringView(text))
            return kind;
    return PenKind::other;
}

QString penKindLabel(PenKind kind) {
    switch (kind) {
    case PenKind::pen:
        return QStringLiteral("ペン");
    case PenKind::ballpoint:
        return QStringLiteral("ボールペン");
    case PenKind::fountain:
        return QStringLiteral("万年筆");
    case PenKind::brush:
        return QStringLiteral("筆ペン");
    case PenKind::pencil:
        return QStringLiteral("鉛筆");
    case PenKind::crayon:
        return QStringLiteral("クレヨン");
    case PenKind::permanent:
        return QStringLiteral("マッキーペン");
    case PenKind::marker:
        return QStringLiteral("蛍光ペン");
    case PenKind::cover:
        return QStringLiteral("暗記マーカー");
    case PenKind::fineliner:
    case PenKind::felt:
    case PenKind::calligraphy:
    case PenKind::other:
        break;
    }
    return {};
}

}  // namespace notes
