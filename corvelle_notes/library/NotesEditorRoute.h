#pragma once

// The page route that carries the editor: a standard full-screen page route, a type of
// its own so that the library can tell it apart. Its builder is asked for the page when
// the route is shown.

#include "corvelle_ui/routes/SeriesRoutes.h"

namespace notes {

class NotesEditorRoute : public series::SeriesPageRoute {
    Q_OBJECT
public:
    explicit NotesEditorRoute(ContentBuilder builder, QString name = QStringLiteral("notes-editor"))
        : series::SeriesPageRoute(std::move(builder), std::move(name)) {}
};

}  // namespace notes
