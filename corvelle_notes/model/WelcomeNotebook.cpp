#include "model/WelcomeNotebook.h"

#include "model/NotePage.h"

namespace notes {

NotebookPtr welcomeNotebook() {
    QList<NotePagePtr> pages{std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("dots")})};
    return std::make_shared<Notebook>(QStringLiteral("はじめの一冊"),
                                      NotebookOptions{.folder = QStringLiteral("スタートガイド"),
                                                      .color = 0xFF48685F,
                                                      .pages = std::move(pages)});
}

}  // namespace notes
