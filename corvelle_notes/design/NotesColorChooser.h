#pragma once

// The free colour choice behind the palette buttons of the forms: given the current
// colour and saved colours, the chosen colour or none. The application's colour palette
// installs itself here; until one is installed the platform's colour dialog answers.

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

using NotesColorChooser =
    std::function<QFuture<std::optional<quint32>>(QWidget* context, quint32 current, const QList<quint32>& saved)>;

// Installs the chooser (none: the platform's colour dialog).
void setNotesColorChooser(NotesColorChooser chooser);
QFuture<std::optional<quint32>> chooseNotesColor(QWidget* context, quint32 current, const QList<quint32>& saved = {});

}  // namespace notes
