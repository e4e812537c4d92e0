#pragma once

// The shared one-line text prompt: asks for a name in the library's name-entry sheet
// (installed by the application at start, as the shell lies below the library) and
// answers the trimmed text, or nothing when the sheet was dismissed. Callers ask for a
// folder name ("フォルダ名"), a layer name ("レイヤー名"), a pen-set name
// ("ペンセットの名前", hint "授業用・数学用など") and a stamp name ("スタンプの名前",
// hint "よく使う図・表").

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace notes {

struct AskTextOptions {
    QString hint;
    QString initial;
};

QFuture<std::optional<QString>> askText(QWidget* context, const QString& title, AskTextOptions options = {});

// The name-entry sheet: (context, title, hint, initial) -> the entered name or nothing.
using NameEntrySheet = std::function<QFuture<std::optional<QString>>(QWidget* context, const QString& title,
                                                                     const QString& hint, const QString& initial)>;
void setNameEntrySheet(NameEntrySheet sheet);
bool hasNameEntrySheet();

}  // namespace notes
