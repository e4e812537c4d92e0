#pragma once

// Where back and close controls lead: one process-wide observer of the root navigator
// that records its routes in push order and a display name for each.

#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace series {

class SeriesNavigationHistory : public QObject, public SeriesNavigatorObserver {
    Q_OBJECT
public:
    static SeriesNavigationHistory* instance();

    // Records the name of the route that holds `widget`, replacing an earlier one; a widget
    // outside any route is ignored.
    static void namePage(const QWidget* widget, const QString& name);
    // The label of the route recorded just before the widget's route; "前の画面" when
    // the widget's route is not recorded or is the first.
    QString destination(const QWidget* widget) const;
    // The label of a route: its page name, a title in its content, its captured label, its
    // settings name unless it starts with "/", else "前の画面".
    QString labelOf(SeriesRoute* route) const;
    // The first title in the route's visible content, or an empty string.
    static QString titleIn(SeriesRoute* route);

    void didPush(SeriesRoute* route, SeriesRoute* previous) override;

    // Forgets everything (for tests).
    void clear();

private:
    SeriesNavigationHistory() = default;

    QList<QPointer<SeriesRoute>> routes_;
    QHash<const SeriesRoute*, QString> captured_;
    QHash<const SeriesRoute*, QString> pageNames_;
};

}  // namespace series
