// The catalogue's order and folder files at sizes no person makes: long files load in
// time linear in their length, and the folder tree they give is the tree of the plain
// walk up every chain of parents.

#include "LibraryTestSupport.h"

#include <random>

using namespace library_testing;
using store_testing::writeBytes;

namespace {

QString foldersFile(const LibraryFixture& f) { return f.support + QStringLiteral("/notes_folders.json"); }
QString orderFile(const LibraryFixture& f) { return f.support + QStringLiteral("/notes_library_order.json"); }

struct FolderLine {
    QString key;
    std::optional<QString> parent;  // none: a plain key without a record
};

QByteArray folderText(const QList<FolderLine>& lines) {
    boost::json::array array;
    for (const FolderLine& line : lines) {
        if (!line.parent) {
            array.emplace_back(line.key.toStdString());
            continue;
        }
        boost::json::object record;
        record["name"] = line.key.toStdString();
        if (!line.parent->isEmpty())
            record["parent"] = line.parent->toStdString();
        array.emplace_back(std::move(record));
    }
    const std::string text = boost::json::serialize(array);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The tree by the plain rule, one walk per key in file order: a walk that reaches a
// missing key or a key it has passed cuts the link of the key it started from. Later
// records of a key replace earlier ones; a later plain entry leaves the record.
QHash<QString, QString> walkedTree(const QList<FolderLine>& lines) {
    QStringList keys;
    QHash<QString, QString> parents;
    for (const FolderLine& line : lines) {
        if (!keys.contains(line.key))
            keys.append(line.key);
        if (line.parent)
            parents.insert(line.key, *line.parent);
    }
    for (const QString& key : keys) {
        QSet<QString> visited{key};
        QString parent = parents.value(key);
        while (!parent.isEmpty()) {
            if (!keys.contains(parent) || visited.contains(parent)) {
                parents[key].clear();
                break;
            }
            visited.insert(parent);
            parent = parents.value(parent);
        }
    }
    QHash<QString, QString> tree;
    for (const QString& key : keys)
        tree.insert(key, parents.value(key));
    return tree;
}

QHash<QString, QString> loadedTree(const QList<FolderLine>& lines) {
    LibraryFixture f;
    writeBytes(foldersFile(f), folderText(lines));
    f.load();
    QHash<QString, QString> tree;
    for (const QString& key : f.library->folderKeys())
        tree.insert(key, f.library->parentOf(key));
    return tree;
}

}  // namespace

TEST(LibraryLargeFiles, AnOrderFileOfManyIdsKeepsFirstOccurrencesInOrder) {
    constexpr int kIds = 100'000;
    boost::json::array array;
    for (int i = 0; i < kIds; ++i)
        array.emplace_back(std::to_string(1'000'000 + i));
    array.emplace_back("1000007");  // a repeat is dropped
    array.emplace_back(5);          // not a text: skipped
    LibraryFixture f;
    const std::string text = boost::json::serialize(array);
    writeBytes(orderFile(f), QByteArray(text.data(), qsizetype(text.size())));
    f.load();
    const QStringList order = f.library->order();
    ASSERT_EQ(order.size(), kIds);
    EXPECT_EQ(order.first(), QStringLiteral("1000000"));
    EXPECT_EQ(order[7], QStringLiteral("1000007"));
    EXPECT_EQ(order.last(), QString::number(1'000'000 + kIds - 1));
}

TEST(LibraryLargeFiles, AChainOfParentsThirtyThousandLongLoadsWhole) {
    constexpr int kFolders = 30'000;
    QList<FolderLine> lines;
    lines.append({QStringLiteral("f0"), QString()});
    for (int i = 1; i < kFolders; ++i)
        lines.append({QStringLiteral("f%1").arg(i), QStringLiteral("f%1").arg(i - 1)});
    const QHash<QString, QString> tree = loadedTree(lines);
    ASSERT_EQ(tree.size(), kFolders);
    EXPECT_EQ(tree.value(QStringLiteral("f0")), QString());
    EXPECT_EQ(tree.value(QStringLiteral("f29999")), QStringLiteral("f29998"));

    // The same chain closed into a circle through its first link, listed deepest first:
    // only the key walked first leaves the circle.
    QList<FolderLine> circle;
    for (int i = kFolders - 1; i >= 0; --i)
        circle.append({QStringLiteral("f%1").arg(i), QStringLiteral("f%1").arg(i == 0 ? kFolders - 1 : i - 1)});
    const QHash<QString, QString> cut = loadedTree(circle);
    EXPECT_EQ(cut.value(QStringLiteral("f29999")), QString());
    EXPECT_EQ(cut.value(QStringLiteral("f0")), QStringLiteral("f29999"));
    EXPECT_EQ(cut.value(QStringLiteral("f5")), QStringLiteral("f4"));
}

TEST(LibraryLargeFiles, FolderTreesMatchTheWalkOfEveryChain) {
    // Small hand cases where the file order decides which link goes, then random forests
    // with missing parents, self links, circles, repeats and plain entries.
    const auto line = [](const char* key, const char* parent) {
        return FolderLine{QString::fromLatin1(key), parent ? std::optional(QString::fromLatin1(parent)) : std::nullopt};
    };
    const QList<QList<FolderLine>> cases = {
        {line("A", "B"), line("B", "C"), line("C", "B")},
        {line("B", "C"), line("C", "B"), line("A", "B")},
        {line("C", "B"), line("A", "B"), line("B", "C")},
        {line("A", "A"), line("B", "A")},
        {line("A", "X"), line("B", "A"), line("C", "B")},
        {line("C", "B"), line("B", "A"), line("A", "X")},
        {line("A", "B"), line("B", ""), line("B", "A")},
        {line("A", "B"), line("B", nullptr), line("C", "A")},
    };
    for (const QList<FolderLine>& lines : cases)
        EXPECT_EQ(loadedTree(lines), walkedTree(lines)) << folderText(lines).constData();

    std::mt19937 random(45);
    for (int round = 0; round < 20; ++round) {
        const int keys = 2 + int(random() % 60);
        QList<FolderLine> lines;
        const int count = keys + int(random() % 10);
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("k%1").arg(random() % keys);
            const unsigned kind = random() % 10;
            if (kind == 0)
                lines.append({key, std::nullopt});
            else if (kind == 1)
                lines.append({key, QString()});
            else if (kind == 2)
                lines.append({key, QStringLiteral("gone%1").arg(random() % 3)});
            else
                lines.append({key, QStringLiteral("k%1").arg(random() % keys)});
        }
        EXPECT_EQ(loadedTree(lines), walkedTree(lines)) << folderText(lines).constData();
    }
}
