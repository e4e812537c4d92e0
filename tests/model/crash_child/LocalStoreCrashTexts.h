#pragma once

// The texts the crash-safety child writes, one set per generation, so that a reader can
// tell from a file which generation it holds and whether it holds exactly that.

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <string>

namespace crash_texts {

namespace json = boost::json;

inline const QString kNotebookId = QStringLiteral("5");
inline const QString kOwner = QStringLiteral("owner/1");

inline int pagesOf(long long generation) { return 1 + static_cast<int>(generation % 4); }

inline json::object notebook(long long generation) {
    json::object note;
    note["schema"] = 1;
    note["id"] = "5";
    note["title"] = "gen " + std::to_string(generation);
    json::array pages;
    for (int i = 0; i < pagesOf(generation); ++i) {
        json::object page;
        page["id"] = "p" + std::to_string(i);
        page["ink"] = json::array();
        // Enough text that a write takes a while, and sizes that differ per generation.
        page["texts"] = json::array{json::object{
            {"id", "t"}, {"text", std::string(12000 + static_cast<std::size_t>(generation % 97) * 11, 'a' + i)}}};
        page["searchText"] = "";
        pages.push_back(page);
    }
    note["pages"] = pages;
    note["updated"] = "2024-05-01T10:00:00.000";
    return note;
}

inline QByteArray notebookText(long long generation) {
    const std::string text = json::serialize(notebook(generation));
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString stateText(long long generation) {
    return QStringLiteral("{\"generation\":%1,\"fill\":\"%2\"}")
        .arg(generation)
        .arg(QString(2000 + static_cast<int>(generation % 13), QLatin1Char('s')));
}

inline QString orderText(long long generation) { return QStringLiteral("[\"5\",\"%1\"]").arg(generation); }

}  // namespace crash_texts
