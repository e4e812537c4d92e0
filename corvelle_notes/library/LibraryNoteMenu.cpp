/*
 * Builds a notebook's library menu as lists of entries, each a value, a label and an icon. Both
 * functions work only from their arguments, so a list built before a flag of the notebook changed
 * keeps its old labels and has to be asked for again. A value from the first list goes into the
 * second function, which answers with its sub-entries or with nullopt.
 */
#include "library/LibraryNoteMenu.h"

#include "design/NotesIcon.h"

namespace notes {

namespace {

using series::SeriesChoiceOption;
using series::SeriesView;

constexpr double kIconSize = 24;

SeriesChoiceOption option(const QString& value, const QString& label, SeriesView icon) {
    SeriesChoiceOption entry;
    entry.value = value;
    entry.label = SeriesView::text(label);
    entry.icon = std::move(icon);
    return entry;
}

SeriesView glyph(const char* name) { return SeriesView::glyph(QString::fromLatin1(name)); }

// The entry holds a factory, not a widget: each call makes a new NotesIcon. The name is captured
// by value because the factory runs after this function has returned.
SeriesView appIcon(const char* name) {
    const QString iconName = QString::fromLatin1(name);
    return SeriesView::widget([iconName] { return new NotesIcon(iconName, std::nullopt, false, kIconSize); });
}

}  // namespace

// With the default platform a visible notebook gets keyboard, manage, export, sync and trash; one
// in the trash gets only trash and purge.
QList<SeriesChoiceOption> libraryNoteChoices(const Notebook& notebook, const LibraryNoteMenuPlatform& platform) {
    QList<SeriesChoiceOption> entries;
    const bool inTrash = notebook.deleted;
    if (!inTrash) {
        if (platform.keyboardWriting)
            entries.append(option(QStringLiteral("keyboard"), QStringLiteral("文章を入力"), glyph("keyboard_outlined")));
        entries.append(option(QStringLiteral("manage"), QStringLiteral("整理・編集"), glyph("tune_outlined")));
        entries.append(option(QStringLiteral("export"), QStringLiteral("共有・書き出し"), glyph("ios_share_outlined")));
        // A visible notebook has this entry on every platform, a hidden one only with
        // driveSyncSupported.
        if (!notebook.hidden || platform.driveSyncSupported)
            entries.append(option(QStringLiteral("sync"), QStringLiteral("同期"), glyph("cloud_sync_outlined")));
    }
    // The value is "trash" in both directions and only the label changes, so whoever handles it
    // must read notebook.deleted to tell a restore from a move.
    entries.append(option(QStringLiteral("trash"), inTrash ? QStringLiteral("復元する") : QStringLiteral("ゴミ箱へ移動"),
                          appIcon("trash")));
    if (inTrash)
        entries.append(option(QStringLiteral("purge"), QStringLiteral("今すぐ削除"), appIcon("trash")));
    return entries;
}

std::optional<QList<SeriesChoiceOption>> libraryNoteSubmenu(const Notebook& notebook, const QString& value) {
    if (value == QLatin1String("manage")) {
        // The star and hidden values also stay the same while their labels follow the notebook's
        // flags: both act as toggles.
        return QList<SeriesChoiceOption>{
            option(QStringLiteral("name"), QStringLiteral("名前を変更"), glyph("edit_outlined")),
            option(QStringLiteral("folder"), QStringLiteral("ライブラリへ移動"), glyph("drive_file_move_outlined")),
            option(QStringLiteral("star"),
                   notebook.favorite ? QStringLiteral("お気に入りを解除") : QStringLiteral("お気に入り"),
                   appIcon("favorite")),
            option(QStringLiteral("hidden"),
                   notebook.hidden ? QStringLiteral("非表示を解除") : QStringLiteral("非表示にする"),
                   appIcon("hidden-notes")),
        };
    }
    if (value == QLatin1String("export")) {
        return QList<SeriesChoiceOption>{
            option(QStringLiteral("pdf"), QStringLiteral("PDFとして書き出し"), glyph("picture_as_pdf_outlined")),
            option(QStringLiteral("cvleaf"), QStringLiteral("Quillvane形式で保存"), appIcon("download")),
            option(QStringLiteral("print"), QStringLiteral("印刷"), glyph("print_outlined")),
        };
    }
    if (value == QLatin1String("sync"))
        return QList<SeriesChoiceOption>{option(QStringLiteral("drive"), QStringLiteral("Google Drive"), glyph("add_to_drive"))};
    return std::nullopt;
}

}  // namespace notes
