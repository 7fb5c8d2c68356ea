/*
 * Locates the bookmark stores of browsers under a home folder and turns the contents of such a
 * store into a BookmarkTree. FindBrowserStores walks two tables of browser folders and reports the
 * stores that exist, without opening them. KindOfSource tells from the leading bytes and a few
 * markers which format a source has, and so which reader fits it. Both readers replace the
 * caller's tree only once their input has been read, then add top folders under folder 0 and work
 * down with an explicit stack, so deep nesting cannot exhaust the call stack.
 */
#include "cli/BrowserStores.h"

#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace zelm {
namespace {

// A row in one of the two tables below is enough to add a browser: FindBrowserStores and
// KnownBrowsers both loop over them.
struct Family
{
    // The name handed out in BrowserStore and by KnownBrowsers.
    const char* browser;
    const char* folder; // below the home folder
};

// Firefox and the browsers that keep their profiles as it does.
constexpr Family kFirefoxFamily[] = {
    {"firefox", ".mozilla/firefox"},
    {"librewolf", ".librewolf"},
    {"waterfox", ".waterfox"},
};

// Chromium and the browsers built on it, under .config.
constexpr Family kChromiumFamily[] = {
    {"chromium", ".config/chromium"},   {"chrome", ".config/google-chrome"},
    {"edge", ".config/microsoft-edge"}, {"brave", ".config/BraveSoftware/Brave-Browser"},
    {"vivaldi", ".config/vivaldi"},
};

std::optional<QByteArray> readSmall(const QString& path)
{
    const ReadResult read = ReadRegularFile(QFile::encodeName(path), kSourceReadLimit);
    if (read.error != 0)
        return std::nullopt;
    return read.bytes;
}

// Takes two passes over profiles.ini: the first finds the default that an Install group names, the
// second lists the Profile groups whose database exists. The default must be known before the
// first profile is added.
void firefoxStores(const QString& home, const Family& family, std::vector<BrowserStore>& out)
{
    const QString base = home + u'/' + QLatin1String(family.folder);
    const QString ini = base + QStringLiteral("/profiles.ini");
    if (!QFile::exists(ini))
        return;
    const QSettings settings(ini, QSettings::IniFormat);
    QString installDefault;
    for (const QString& group : settings.childGroups()) {
        if (group.startsWith(QLatin1String("Install")) && installDefault.isEmpty())
            installDefault = settings.value(group + QStringLiteral("/Default")).toString();
    }
    for (const QString& group : settings.childGroups()) {
        if (!group.startsWith(QLatin1String("Profile")))
            continue;
        const QString path = settings.value(group + QStringLiteral("/Path")).toString();
        if (path.isEmpty())
            continue;
        // A missing IsRelative counts as 1. With Path=abc.default the store is then
        // .mozilla/firefox/abc.default/places.sqlite below the home folder; with IsRelative=0 the
        // path is taken as it stands.
        const bool relative = settings.value(group + QStringLiteral("/IsRelative"), 1).toInt() != 0;
        const QString folder = relative ? base + u'/' + path : path;
        const QString store = folder + QStringLiteral("/places.sqlite");
        if (!QFile::exists(store))
            continue;
        // An Install group's Default overrules the Default=1 marks of the profiles. It is compared
        // with Path as the ini spells it, before the base folder is put in front.
        const bool isDefault = installDefault.isEmpty()
                                   ? settings.value(group + QStringLiteral("/Default")).toInt() == 1
                                   : path == installDefault;
        out.push_back({QLatin1String(family.browser),
                       settings.value(group + QStringLiteral("/Name"), path).toString(), store,
                       isDefault});
    }
}

void chromiumStores(const QString& home, const Family& family, std::vector<BrowserStore>& out)
{
    const QString base = home + u'/' + QLatin1String(family.folder);
    QString lastUsed = QStringLiteral("Default");
    if (const std::optional<QByteArray> state = readSmall(base + QStringLiteral("/Local State"))) {
        // A document that does not parse, or a missing key, gives empty objects and at last an
        // empty string, so lastUsed keeps "Default" without a check at each step.
        const QString named = QJsonDocument::fromJson(*state)
                                  .object()
                                  .value(QStringLiteral("profile"))
                                  .toObject()
                                  .value(QStringLiteral("last_used"))
                                  .toString();
        if (!named.isEmpty())
            lastUsed = named;
    }
    // "Default" does not match the pattern and is put in front by hand. Where the browser has no
    // folder the list is otherwise empty, and the test for the Bookmarks file drops "Default" too.
    QStringList profiles = QDir(base).entryList({QStringLiteral("Profile *")}, QDir::Dirs);
    profiles.prepend(QStringLiteral("Default"));
    for (const QString& profile : profiles) {
        const QString store = base + u'/' + profile + QStringLiteral("/Bookmarks");
        if (QFile::exists(store))
            out.push_back({QLatin1String(family.browser), profile, store, profile == lastUsed});
    }
}

// Statement and database handles of SQLite, closed when they go.
struct StatementCloser
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
struct DatabaseCloser
{
    // sqlite3_close refuses while a statement is still open, so a statement's owner must be
    // declared after the database's, to be destroyed before it.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

} // namespace

SourceKind KindOfSource(const QByteArray& bytes)
{
    // The literal's length counts the written zero, so all 16 bytes of the header are compared.
    // This test comes first because a database may hold the text the later tests look for.
    if (bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return SourceKind::FirefoxPlaces;
    // The brace is sought behind leading blanks in the first 4096 bytes, but "roots" in the whole
    // source, since other keys may stand before it.
    const QByteArray start = bytes.left(4096).trimmed();
    if (start.startsWith('{') && bytes.contains("\"roots\""))
        return SourceKind::ChromiumJson;
    if (bytes.contains("<DL") || bytes.contains("<dl"))
        return SourceKind::Export;
    return SourceKind::Unknown;
}

bool ParseChromiumBookmarks(const QByteArray& bytes, BookmarkTree& tree, QString& error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject roots = document.object().value(QStringLiteral("roots")).toObject();
    // A failed parse leaves roots empty as well, so the parser's message is preferred. The tree is
    // still untouched when this returns.
    if (parseError.error != QJsonParseError::NoError || roots.isEmpty()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                             : QStringLiteral("no \"roots\"");
        return false;
    }
    tree = BookmarkTree{};
    // Without recursion: each folder's children are taken from a stack of (node, folder).
    std::vector<std::pair<QJsonObject, int>> stack;
    const std::pair<const char*, const char*> rootNames[] = {{"bookmark_bar", "Bookmarks bar"},
                                                             {"other", "Other bookmarks"},
                                                             {"synced", "Mobile bookmarks"}};
    for (const auto& [key, name] : rootNames) {
        const QJsonObject root = roots.value(QLatin1String(key)).toObject();
        // The folder is made even when the root has no children; a root that is missing or an
        // empty object makes none.
        if (!root.isEmpty())
            stack.emplace_back(root, tree.addFolder(0, QString::fromUtf8(name)));
    }
    // The stack is taken from its end, so the reversal lets the bookmarks bar be read first.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        const auto [node, folder] = stack.back();
        stack.pop_back();
        const QJsonArray children = node.value(QStringLiteral("children")).toArray();
        std::vector<std::pair<QJsonObject, int>> subfolders;
        for (const QJsonValue& value : children) {
            const QJsonObject child = value.toObject();
            const QString type = child.value(QStringLiteral("type")).toString();
            if (type == u"url") {
                tree.folders[size_t(folder)].bookmarks.push_back(
                    {child.value(QStringLiteral("name")).toString(),
                     child.value(QStringLiteral("url")).toString()});
            } else if (type == u"folder") {
                // Added while its parent is read, so that parents enter the tree before their
                // children; the import's count of links, which runs from the last folder to the
                // first, relies on that.
                subfolders.emplace_back(
                    child, tree.addFolder(folder, child.value(QStringLiteral("name")).toString()));
            }
        }
        // Pushed in reverse: of subfolders A and B, A ends on top and is read with all below it
        // before B.
        stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
    }
    return true;
}

bool ReadFirefoxPlaces(const QByteArray& nativePath, BookmarkTree& tree, QString& error)
{
    // A private copy of the database and its log, made by reading alone.
    const QTemporaryDir copy;
    if (!copy.isValid()) {
        error = QStringLiteral("no private folder for the copy");
        return false;
    }
    // SQLite looks for the log under the database's name plus "-wal", so both copies must keep
    // matching names.
    const QByteArray target = QFile::encodeName(copy.path()) + "/places.sqlite";
    for (const char* suffix : {"", "-wal"}) {
        const ReadResult read = ReadRegularFile(nativePath + suffix, kSourceReadLimit);
        // The empty suffix stands for the database itself, whose absence is an error; a missing
        // log alone is passed over.
        if (read.error == ENOENT && *suffix)
            continue; // no write-ahead log: everything is in the database
        if (read.error != 0) {
            error = ReasonText(read.error);
            return false;
        }
        if (const int written = WriteFileSafely(target + suffix, read.bytes)) {
            error = ReasonText(written);
            return false;
        }
    }
    sqlite3* raw = nullptr;
    // Opened for writing because SQLite may have to work the log into the database; that changes
    // the copy alone. Without the create flag a missing file is an error, not a new empty
    // database.
    const int opened = sqlite3_open_v2(target.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, as SQLite usually hands back a handle even when opening
    // fails, and it must be closed.
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK) {
        error = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
        return false;
    }
    sqlite3_stmt* rawStatement = nullptr;
    // The left join keeps folders, which have no row in moz_places. Sorting by position within a
    // parent means the rows of a folder arrive in the order the browser shows them.
    const char* query = "SELECT b.id, b.parent, b.type, IFNULL(b.title, ''), IFNULL(p.url, ''), "
                        "IFNULL(b.guid, '') FROM moz_bookmarks b LEFT JOIN moz_places p "
                        "ON b.fk = p.id ORDER BY b.parent, b.position, b.id";
    if (sqlite3_prepare_v2(db.get(), query, -1, &rawStatement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db.get()));
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(rawStatement);
    struct Row
    {
        qint64 id;
        int type;
        QString title;
        QString url;
        QByteArray guid;
    };
    QHash<qint64, std::vector<Row>> children;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column)));
        };
        // Column 1, the parent, is the key, so a folder's content is found by its id. The texts
        // are copied here because SQLite's pointers last only until the next step.
        children[sqlite3_column_int64(statement.get(), 1)].push_back(
            {sqlite3_column_int64(statement.get(), 0), sqlite3_column_int(statement.get(), 2),
             text(3), text(4),
             QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 5)))});
    }
    tree = BookmarkTree{};
    // The roots of the folder trees, by their fixed ids; the tags root is no folder tree.
    const std::pair<const char*, const char*> roots[] = {{"menu________", "Bookmarks Menu"},
                                                         {"toolbar_____", "Bookmarks Toolbar"},
                                                         {"unfiled_____", "Other Bookmarks"},
                                                         {"mobile______", "Mobile Bookmarks"}};
    std::vector<std::pair<qint64, int>> stack; // (bookmark id of a folder, its folder index)
    for (const auto& [guid, name] : roots) {
        // The hash has no useful order; the outer loop over the fixed ids decides how the top
        // folders follow one another.
        for (const std::vector<Row>& rows : children) {
            for (const Row& row : rows) {
                if (row.guid == guid)
                    stack.emplace_back(row.id, tree.addFolder(0, QString::fromUtf8(name)));
            }
        }
    }
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        const auto [id, folder] = stack.back();
        stack.pop_back();
        std::vector<std::pair<qint64, int>> subfolders;
        // value() gives an empty list for a folder without rows, which then stays in the tree as
        // an empty folder.
        for (const Row& row : children.value(id)) {
            // Type 1 is a bookmark and 2 a folder; other rows, such as separators, are passed
            // over.
            if (row.type == 1)
                tree.folders[size_t(folder)].bookmarks.push_back({row.title, row.url});
            else if (row.type == 2)
                subfolders.emplace_back(row.id, tree.addFolder(folder, row.title));
        }
        stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
    }
    return true;
}

std::vector<BrowserStore> FindBrowserStores(const QString& home)
{
    std::vector<BrowserStore> stores;
    for (const Family& family : kFirefoxFamily)
        firefoxStores(home, family, stores);
    for (const Family& family : kChromiumFamily)
        chromiumStores(home, family, stores);
    return stores;
}

// Lists the names from the tables whether or not the browser is installed, in the order
// FindBrowserStores searches.
QStringList KnownBrowsers()
{
    QStringList names;
    for (const Family& family : kFirefoxFamily)
        names << QLatin1String(family.browser);
    for (const Family& family : kChromiumFamily)
        names << QLatin1String(family.browser);
    return names;
}

} // namespace zelm
