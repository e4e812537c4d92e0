/*
 * Gives a test a NotesAppearance whose settings file lives in a folder of its own, plus direct
 * access to that file, so a test can plant contents before load() or inspect what update() wrote.
 */
#pragma once

#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <memory>

// A preferences store over its own temporary folder.
struct StoreFixture {
    QTemporaryDir dir;
    // Declared after the folder, so the store is destroyed while its folder still exists.
    std::unique_ptr<notes::NotesAppearance> store = std::make_unique<notes::NotesAppearance>();

    StoreFixture() { store->setSupportFolder(dir.path()); }

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("notes_appearance.json")); }

    void writeFile(const QByteArray& text) const {
        QFile file(path());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }

    QByteArray readFile() const {
        QFile file(path());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    boost::json::object readObject() const {
        const QByteArray text = readFile();
        // Empty or malformed text makes parse throw, which fails the calling test.
        return boost::json::parse(boost::json::string_view(text.constData(), text.size())).as_object();
    }

    void load() {
        // Returns only once loading has finished, or the wait has given up.
        QFuture<void> done = store->load();
        testing_support::waitUntil([&] { return done.isFinished(); });
    }

    bool update(bool notify = true, std::optional<notes::ThemeMode> mode = std::nullopt) {
        return testing_support::waitFor(store->update(notify, mode));
    }
};
