#pragma once

// Generated notebooks for the home screen's pictures and benchmarks: varied titles,
// colours, update times, favourites, folders and a few trashed ones, the same for the
// same arguments.

#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QList>
#include <QStringList>

namespace library_samples {

struct SampleOptions {
    int count = 12;
    // Every seventh notebook is a favourite, every fourth from the third on is in the
    // trash (none when false).
    bool trash = false;
    // Notebooks whose index is a multiple of `folderEvery` go to `folder` (0: none).
    int folderEvery = 0;
    QString folder{};
};

inline QList<notes::NotebookPtr> notebooks(const SampleOptions& options) {
    static const QStringList subjects{
        QStringLiteral("数学ノート"),   QStringLiteral("英単語"),     QStringLiteral("物理 実験レポート"),
        QStringLiteral("歴史年表"),     QStringLiteral("化学"),       QStringLiteral("会議メモ"),
        QStringLiteral("Biology"),      QStringLiteral("アイデア帳"), QStringLiteral("古文"),
        QStringLiteral("プログラミング"), QStringLiteral("日記"),       QStringLiteral("読書記録"),
    };
    static const QList<quint32> colors{0xFF48685F, 0xFF3E5D83, 0xFFC49B30, 0xFF8E5B9F,
                                       0xFFD0694E, 0xFF5E8C61, 0xFF6C7A89, 0xFFB04A5A};
    QList<notes::NotebookPtr> list;
    const notes::LocalDateTime base = *notes::LocalDateTime::fromFields(2025, 3, 1, 9, 0, 0, 0);
    for (int i = 0; i < options.count; ++i) {
        QString title = subjects[i % subjects.size()];
        if (i >= subjects.size())
            title += QStringLiteral(" %1").arg(i / subjects.size() + 1);
        notes::NotebookOptions made;
        made.id = QString::number(1700000000000000LL + i);
        made.color = colors[i % colors.size()];
        made.favorite = i % 7 == 3;
        made.deleted = options.trash && i % 4 == 2;
        // Trashed recently, so that the trash's 30 days have not run out.
        if (made.deleted)
            made.trashedAt = notes::LocalDateTime::now().addMicroseconds(-qint64(i) * 86'400'000'000LL);
        if (options.folderEvery > 0 && i % options.folderEvery == 0)
            made.folder = options.folder;
        made.tags = {QStringLiteral("tag%1").arg(i % 5)};
        made.updated = base.addMicroseconds(qint64((i * 37) % options.count) * 60'000'000LL);
        list.append(std::make_shared<notes::Notebook>(title, std::move(made)));
    }
    return list;
}

}  // namespace library_samples
