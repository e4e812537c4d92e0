/*
 * Remembers the order in which routes were pushed and works out the name a back control shows for
 * the screen it leads to. didPush() drops stale routes, stores the label of the route being
 * covered and appends the new one. destination() finds the widget's route in that list and hands
 * the one before it to labelOf(), which prefers a given name or a live title to the stored label.
 */
#include "corvelle_ui/routes/SeriesNavigationHistory.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace series {

namespace {

const QString kPreviousScreen = QStringLiteral("前の画面");

bool isTitle(QWidget* widget) {
    // The property is checked first, because querying the accessible interface may create one for
    // the widget.
    if (widget->property("seriesRole").toString() == QLatin1String("title"))
        return true;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible && accessible->role() == QAccessible::Heading;
}

// The first plain text inside a title: a label's own text, or the first label below it.
QString plainTextIn(QWidget* widget, const QWidget* host) {
    if (auto label = qobject_cast<QLabel*>(widget)) {
        // A label that shows marked-up text (rich, or automatic text that looks rich)
        // holds no plain string.
        const Qt::TextFormat format = label->textFormat();
        const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich && !label->text().isEmpty())
            return label->text();
    }
    for (QObject* child : widget->children()) {
        auto w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisibleTo(host))
            continue;
        const QString text = plainTextIn(w, host);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString findTitle(QWidget* widget, const QWidget* host) {
    // Searches depth first in child order, which follows creation and stacking, so the first title
    // found need not be the highest on screen.
    for (QObject* child : widget->children()) {
        auto w = qobject_cast<QWidget*>(child);
        // Offstage subtrees (hidden pages, covered content) are skipped.
        if (!w || w->isWindow() || !w->isVisibleTo(host))
            continue;
        if (isTitle(w)) {
            const QString text = plainTextIn(w, host);
            if (!text.isEmpty())
                return text;
            // The title's own subtree has just been searched for text, so the search moves on to
            // its next sibling.
            continue;
        }
        const QString text = findTitle(w, host);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

}  // namespace

SeriesNavigationHistory* SeriesNavigationHistory::instance() {
    static SeriesNavigationHistory* history = new SeriesNavigationHistory;
    return history;
}

void SeriesNavigationHistory::namePage(const QWidget* widget, const QString& name) {
    if (SeriesRoute* route = SeriesRoute::of(widget))
        instance()->pageNames_.insert(route, name);
}

QString SeriesNavigationHistory::titleIn(SeriesRoute* route) {
    QWidget* host = route ? route->host() : nullptr;
    // Visibility is judged relative to the host, so a covered route whose host is hidden still
    // yields its title.
    return host ? findTitle(host, host) : QString();
}

QString SeriesNavigationHistory::labelOf(SeriesRoute* route) const {
    if (!route)
        return kPreviousScreen;
    if (const QString name = pageNames_.value(route); !name.isEmpty())
        return name;
    if (const QString title = titleIn(route); !title.isEmpty())
        return title;
    if (const QString captured = captured_.value(route); !captured.isEmpty())
        return captured;
    const QString name = route->settings().name;
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('/')))
        return name;
    return kPreviousScreen;
}

QString SeriesNavigationHistory::destination(const QWidget* widget) const {
    SeriesRoute* route = SeriesRoute::of(widget);
    const int index = route ? routes_.indexOf(route) : -1;
    if (index <= 0)
        return kPreviousScreen;
    return labelOf(routes_[index - 1]);
}

// Pops are not recorded here, so popped routes stay listed until the next push. After pushes of A,
// B and C and pops of C and B, pushing D over A removes C and B and leaves [A, D].
void SeriesNavigationHistory::didPush(SeriesRoute* route, SeriesRoute* previous) {
    if (!previous) {
        clear();
    } else {
        const int index = routes_.indexOf(previous);
        if (index >= 0) {
            // Routes recorded after the previous one have been popped since.
            for (int i = int(routes_.size()) - 1; i > index; --i) {
                // Null if the route is already destroyed; its names went with it then, and the two
                // removals find nothing.
                const SeriesRoute* gone = routes_[i].data();
                captured_.remove(gone);
                pageNames_.remove(gone);
                routes_.removeAt(i);
            }
        }
        // Stores the label as it reads now, for a time when the content no longer shows a title.
        captured_.insert(previous, labelOf(previous));
    }
    routes_.append(route);
    // A destroyed route leaves its names behind under a dangling key; drop them with it.
    connect(route, &QObject::destroyed, this, [this, route] {
        captured_.remove(route);
        pageNames_.remove(route);
    });
}

void SeriesNavigationHistory::clear() {
    routes_.clear();
    captured_.clear();
    pageNames_.clear();
}

}  // namespace series
