/*
 * Shows the open, save and folder dialogs that the application asks for over a method channel.
 * Each call first reads the start directory and the accepted types, which FiltersFrom turns into
 * Qt's filter text, and then runs the dialog its method name selects. The dialogs are modal: the
 * handler waits until the user closes one and only then replies, with null for a cancel.
 */
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>
#include <QFileDialog>

namespace quillvane {

namespace {

// "acceptedTypes" is a list of {label, extensions[]}; the dialog shows one filter each.
QString FiltersFrom(const QCborValue& acceptedTypes) {
    QStringList filters;
    for (const QCborValue& group : acceptedTypes.toArray()) {
        const QCborMap map = group.toMap();
        QStringList patterns;
        // Extensions are expected without a dot: "png" becomes "*.png".
        for (const QCborValue& extension : map.value(QStringLiteral("extensions")).toArray())
            patterns.append(QStringLiteral("*.") + extension.toString());
        // A group without extensions is left out, as it would show as a filter with empty
        // parentheses.
        if (patterns.isEmpty())
            continue;
        QString label = map.value(QStringLiteral("label")).toString();
        if (label.isEmpty())
            label = patterns.join(QLatin1Char(' '));
        // The label "Images" with png and jpg gives "Images (*.png *.jpg)"; without a label the
        // patterns stand in for it, "*.png *.jpg (*.png *.jpg)".
        filters.append(label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    // Qt separates filters with two semicolons. With no usable group the text is empty and the
    // dialog does not filter.
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

// Open and save dialogs. "openFile"/"openFiles" answer the chosen path(s) or null when
// cancelled; "getSavePath" answers the chosen path or null.
void RegisterFileSelectorPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kFileSelector),
        [registrar](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            // Arguments that are missing or of another type read as empty, so each of them is
            // optional.
            const QCborMap args = call.arguments.toMap();
            const QString directory = args.value(QStringLiteral("initialDirectory")).toString();
            const QString filters = FiltersFrom(args.value(QStringLiteral("acceptedTypes")));
            // The dialog is modal to the window that holds the view; without a view it has no
            // parent.
            QWidget* parent = registrar->view() ? registrar->view()->window() : nullptr;
            if (call.method == QLatin1String("openFile")) {
                const QString path = QFileDialog::getOpenFileName(parent, {}, directory, filters);
                reply(engine::MethodResult::success(path.isEmpty() ? QCborValue(nullptr) : QCborValue(path)));
            } else if (call.method == QLatin1String("openFiles")) {
                const QStringList paths = QFileDialog::getOpenFileNames(parent, {}, directory, filters);
                if (paths.isEmpty()) {
                    reply(engine::MethodResult::success(QCborValue(nullptr)));
                    return;
                }
                QCborArray list;
                for (const QString& path : paths)
                    list.append(path);
                reply(engine::MethodResult::success(list));
            } else if (call.method == QLatin1String("getSavePath")) {
                QString start = directory;
                const QString suggested = args.value(QStringLiteral("suggestedName")).toString();
                // The dialog takes folder and file name as one path: "/tmp" and "a.pdf" become
                // "/tmp/a.pdf". A name alone is used as it is, and without a name only the folder
                // is preset.
                if (!suggested.isEmpty())
                    start = directory.isEmpty() ? suggested : directory + QLatin1Char('/') + suggested;
                const QString path = QFileDialog::getSaveFileName(parent, {}, start, filters);
                reply(engine::MethodResult::success(path.isEmpty() ? QCborValue(nullptr) : QCborValue(path)));
            } else if (call.method == QLatin1String("getDirectoryPath")) {
                // Picks an existing folder, so the accepted types play no part here.
                const QString path = QFileDialog::getExistingDirectory(parent, {}, directory);
                reply(engine::MethodResult::success(path.isEmpty() ? QCborValue(nullptr) : QCborValue(path)));
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
}

}  // namespace quillvane
