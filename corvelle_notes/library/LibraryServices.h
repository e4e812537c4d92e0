#pragma once

// What the library screen needs from the folders beside it (account, coach, editor),
// which the library may not include: the application installs the real behaviour at
// start; until then every entry is empty and the screen skips it. Tests install fakes.

#include "model/Notebook.h"

#include <QFuture>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace notes {

class Library;

struct LibraryServices {
    // Starts following the study timer (the coach's watch).
    std::function<void()> watchStudy;
    // Refreshes the signed-in user's avatar; the screen does not wait for it.
    std::function<QFuture<void>()> refreshAvatar;
    // Whether somebody is signed in (the account holds an access token).
    std::function<bool()> signedIn;
    // Calls `message` with the body of each push message (none when the message has no
    // body) until the returned connection is cut or `receiver` is destroyed.
    std::function<QMetaObject::Connection(QObject* receiver, std::function<void(std::optional<QString> body)> message)>
        subscribeNotifications;
    // Opens the Google Drive sync page of the library over the context; empty where
    // Drive sync is not offered.
    std::function<void(QWidget* context, const std::shared_ptr<Library>& library)> showDriveSync;
    // The page that edits a notebook (the editor workspace, or the keyboard writing view
    // when `keyboard` is set), started at the page index; empty: notebooks cannot be
    // opened for editing.
    std::function<QWidget*(const std::shared_ptr<Library>& library, const NotebookPtr& notebook, int page,
                           bool keyboard)>
        editorPage;

    // Opens the settings sheet with the library over the context; empty: the sidebar has
    // no settings entry.
    std::function<void(QWidget* context, const std::shared_ptr<Library>& library)> openSettings;
    // Opens the experiments screen as a full page; empty: the brand mark does nothing.
    std::function<void(QWidget* context)> openExperiments;

    // The services the application installed (empty entries until then).
    static const LibraryServices& installed();
    static void install(LibraryServices services);
};

}  // namespace notes
