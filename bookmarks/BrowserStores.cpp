#include "bookmarks/BrowserStores.h"

#include "platform/Counted.h"
#include "platform/Spool.h"

#include "bookmarks/JsonText.h"

#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <lz4.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace zelm {
namespace {

struct Family
{
    const char* browser;
    const char* folder; // below the home folder
    bool flat = false;  // the folder is the one profile, as Opera keeps it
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
    {"vivaldi", ".config/vivaldi"},     {"opera", ".config/opera", true},
};

// A browser's small settings files: profiles.ini, Local State.
constexpr qint64 kSettingsReadLimit = 16 * 1024 * 1024;

std::optional<QByteArray> readSettings(const QString& path)
{
    Result<QByteArray> read = ReadRegularFile(QFile::encodeName(path), kSettingsReadLimit);
    if (!read)
        return std::nullopt;
    return std::move(*read);
}

void firefoxStores(const QString& home, const Family& family, std::vector<BrowserStore>& out)
{
    const QString base = home + u'/' + QLatin1String(family.folder);
    const std::optional<QByteArray> ini = readSettings(base + QStringLiteral("/profiles.ini"));
    if (!ini)
        return;
    const std::vector<IniSection> sections = ParseIni(*ini);
    QString installDefault;
    for (const IniSection& section : sections) {
        if (section.name.startsWith(QLatin1String("Install")) && installDefault.isEmpty())
            installDefault = section.values.value(QStringLiteral("Default"));
    }
    for (const IniSection& section : sections) {
        if (!section.name.startsWith(QLatin1String("Profile")))
            continue;
        const QString path = section.values.value(QStringLiteral("Path"));
        if (path.isEmpty())
            continue;
        const bool relative = section.values.value(QStringLiteral("IsRelative"), "1") != u"0";
        const QString folder = relative ? base + u'/' + path : path;
        const bool isDefault = installDefault.isEmpty()
                                   ? section.values.value(QStringLiteral("Default")) == u"1"
                                   : path == installDefault;
        const QString name = section.values.value(QStringLiteral("Name"), path);
        const QString store = folder + QStringLiteral("/places.sqlite");
        if (QFile::exists(store))
            out.push_back({QLatin1String(family.browser), name, store, isDefault});
        // The newest backup, for when places.sqlite is damaged: its name holds its date.
        const QStringList backups = QDir(folder + QStringLiteral("/bookmarkbackups"))
                                        .entryList({QStringLiteral("bookmarks-*.jsonlz4"),
                                                    QStringLiteral("bookmarks-*.json")},
                                                   QDir::Files, QDir::Name);
        if (!backups.isEmpty())
            out.push_back({QLatin1String(family.browser) + QStringLiteral("-backup"), name,
                           folder + QStringLiteral("/bookmarkbackups/") + backups.constLast(),
                           isDefault});
    }
}

void chromiumStores(const QString& home, const Family& family, std::vector<BrowserStore>& out)
{
    const QString base = home + u'/' + QLatin1String(family.folder);
    if (family.flat) {
        const QString store = base + QStringLiteral("/Bookmarks");
        if (QFile::exists(store))
            out.push_back({QLatin1String(family.browser), QStringLiteral("Default"), store, true});
        return;
    }
    QString lastUsed = QStringLiteral("Default");
    if (const std::optional<QByteArray> state =
            readSettings(base + QStringLiteral("/Local State"))) {
        JsonText json;
        const rapidjson::Value* profile =
            json.parse(*state) ? JsonMember(json.root(), "profile") : nullptr;
        if (const QString named = profile ? JsonString(*profile, "last_used") : QString();
            !named.isEmpty())
            lastUsed = named;
    }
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
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The start of a Firefox .jsonlz4 file; the decompressed length follows, then one LZ4 block.
constexpr char kMozLz4Magic[] = {'m', 'o', 'z', 'L', 'z', '4', '0', '\0'};
constexpr qint64 kBackupLimit = 256 * 1024 * 1024; // the decompressed JSON at most

// The JSON of a .jsonlz4 file; a failure when it is damaged or too large.
Result<QByteArray> unpackMozLz4(const QByteArray& bytes)
{
    const qsizetype head = qsizetype(sizeof kMozLz4Magic) + 4;
    if (bytes.size() < head)
        return Fail(0, QStringLiteral("a .jsonlz4 file cut short"));
    const auto byte = [&](qsizetype i) { return quint32(static_cast<unsigned char>(bytes[i])); };
    const quint32 size = byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24;
    if (size > kBackupLimit)
        return Fail(0, QStringLiteral("a .jsonlz4 file of over 256 MiB unpacked"));
    // LZ4 packs 255 bytes into one at best: a length beyond that is a lie, and no room is made.
    if (qint64(size) > (bytes.size() - head) * 255 + 16)
        return Fail(0, QStringLiteral("a damaged .jsonlz4 file: it claims more than it can hold"));
    QByteArray json(qsizetype(size), Qt::Uninitialized);
    const int got = LZ4_decompress_safe(bytes.constData() + head, json.data(),
                                        int(bytes.size() - head), int(size));
    if (got < 0 || quint32(got) != size)
        return Fail(0, QStringLiteral("a damaged .jsonlz4 file"));
    return json;
}

// The roots of a Firefox profile's folder trees, by their fixed ids, with the folder each
// becomes; the tags root is no folder tree.
constexpr std::pair<const char*, const char*> kFirefoxRoots[] = {
    {"menu________", "Bookmarks Menu"},
    {"toolbar_____", "Bookmarks Toolbar"},
    {"unfiled_____", "Other Bookmarks"},
    {"mobile______", "Mobile Bookmarks"},
};

// The folder a Firefox root becomes, by its fixed id; nothing for the tags, which hold none.
std::optional<QString> firefoxRootName(const QString& guid, const QString& title)
{
    for (const auto& [id, name] : kFirefoxRoots) {
        if (guid == QLatin1String(id))
            return QString::fromUtf8(name);
    }
    if (guid == u"tags________")
        return std::nullopt;
    return title.isEmpty() ? guid : title;
}

constexpr int kPlacesTextLimit = 4 * 1024 * 1024;

// One row of moz_bookmarks, with its place's address.
struct PlacesRow
{
    qint64 id;
    int type; // 1 bookmark, 2 folder, 3 separator
    QString title;
    QString url;
    QByteArray guid;
};

Failure sqliteFailure(sqlite3* db)
{
    return Fail(0, QString::fromUtf8(sqlite3_errmsg(db)));
}

// The two tables the bookmarks are read from must be tables: a view could be anything, a
// recursive one without end.
Result<> placesTablesAreTables(sqlite3* db)
{
    for (const char* name : {"moz_bookmarks", "moz_places"}) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = ?1", -1, &raw,
                               nullptr) != SQLITE_OK)
            return sqliteFailure(db);
        const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
        sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_STATIC);
        const int step = sqlite3_step(statement.get());
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            return sqliteFailure(db);
        const char* type =
            step == SQLITE_ROW
                ? reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0))
                : nullptr;
        if (!type || qstrcmp(type, "table") != 0)
            return Fail(0, QStringLiteral("%1 is no table").arg(QLatin1String(name)));
    }
    return {};
}

// Every row of moz_bookmarks by its parent, in the order of the folders; an untitled bookmark
// takes its page's title. SQLite's reason when a row cannot be read.
Result<QHash<qint64, std::vector<PlacesRow>>> placesRows(sqlite3* db)
{
    sqlite3_stmt* raw = nullptr;
    const char* query =
        "SELECT b.id, b.parent, b.type, COALESCE(NULLIF(b.title, ''), p.title, ''), "
        "IFNULL(p.url, ''), IFNULL(b.guid, '') FROM moz_bookmarks b LEFT JOIN moz_places p "
        "ON b.fk = p.id ORDER BY b.parent, b.position, b.id";
    if (sqlite3_prepare_v2(db, query, -1, &raw, nullptr) != SQLITE_OK)
        return sqliteFailure(db);
    const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
    // The whole text, a NUL in it too: cut there it would be another address.
    const auto text = [&](int column) {
        const auto* bytes =
            reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement.get(), column));
    };
    QHash<qint64, std::vector<PlacesRow>> children;
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        children[sqlite3_column_int64(statement.get(), 1)].push_back(
            {sqlite3_column_int64(statement.get(), 0), sqlite3_column_int(statement.get(), 2),
             text(3), text(4),
             QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 5)))});
    }
    if (step != SQLITE_DONE)
        return sqliteFailure(db);
    return children;
}

// Bookmarks in a loop of folders that no root reaches are refused and said, not dropped
// without a word as the walk from the roots would. A folder whose chain of parents ends
// anywhere else (the tags, the root of roots, a parent that is gone) is no loop.
void countDetachedLoops(const QHash<qint64, std::vector<PlacesRow>>& children,
                        const QSet<qint64>& walked, BookmarkTree& tree)
{
    QHash<qint64, qint64> parentOf;
    for (auto it = children.constBegin(); it != children.constEnd(); ++it) {
        for (const PlacesRow& row : it.value())
            parentOf.insert(row.id, it.key());
    }
    // Whether each folder's chain of parents runs into a loop, found once for every folder on
    // the chain, so that a long chain costs its length, not its length squared.
    QHash<qint64, bool> loops;
    const auto inALoop = [&](qint64 id) {
        std::vector<qint64> chain;
        QSet<qint64> onChain;
        bool loop = false;
        for (;;) {
            if (const auto known = loops.constFind(id); known != loops.constEnd()) {
                loop = *known;
                break;
            }
            if (onChain.contains(id)) {
                loop = true;
                break;
            }
            if (!parentOf.contains(id))
                break;
            chain.push_back(id);
            onChain.insert(id);
            id = parentOf.value(id);
        }
        for (const qint64 step : chain)
            loops.insert(step, loop);
        return loop;
    };
    int refused = 0;
    for (auto it = children.constBegin(); it != children.constEnd(); ++it) {
        if (walked.contains(it.key()) || !inALoop(it.key()))
            continue;
        refused += int(std::count_if(it.value().begin(), it.value().end(),
                                     [](const PlacesRow& r) { return r.type == 1; }));
    }
    if (refused == 0)
        return;
    tree.refused += refused;
    tree.problems << QStringLiteral("%1 %2 in a loop of folders that no root reaches: not taken")
                         .arg(Counted(refused, "bookmark", "bookmarks"),
                              refused == 1 ? QStringLiteral("lies") : QStringLiteral("lie"));
}

} // namespace

SourceKind KindOfSource(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return SourceKind::FirefoxPlaces;
    if (bytes.startsWith(QByteArrayView(kMozLz4Magic, sizeof kMozLz4Magic)))
        return SourceKind::FirefoxBackup;
    const QByteArray start = bytes.left(4096).trimmed();
    if (start.startsWith('{') && start.contains("\"text/x-moz-place-container\""))
        return SourceKind::FirefoxBackup;
    if (start.startsWith('{') && bytes.contains("\"roots\""))
        return SourceKind::ChromiumJson;
    if (bytes.contains("<DL") || bytes.contains("<dl"))
        return SourceKind::Export;
    // Some Windows tools write their export in UTF-16, behind its byte-order mark.
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        for (const char* list : {"<DL", "<dl"}) {
            QByteArray wide;
            for (const char* c = list; *c; ++c)
                wide += littleEndian ? QByteArray(1, *c) + '\0' : '\0' + QByteArray(1, *c);
            if (bytes.contains(wide))
                return SourceKind::Export;
        }
    }
    return SourceKind::Unknown;
}

namespace {

// The roots a Chromium-family file keeps, with the folder each becomes; Opera's sit in
// "custom_root". Other roots come after these, named by their own key.
constexpr std::pair<const char*, const char*> kChromiumRoots[] = {
    {"bookmark_bar", "Bookmarks bar"}, {"other", "Other bookmarks"},
    {"synced", "Mobile bookmarks"},    {"speedDial", "Speed Dial"},
    {"userRoot", "My folders"},        {"unsorted", "Unsorted bookmarks"},
    {"shared", "Shared bookmarks"},
};

// How a JSON bookmark file spells its nodes: the type of a link and of a folder, and the keys
// of a title and an address.
struct JsonSpelling
{
    const char* link;
    const char* folder;
    const char* title;
    const char* address;
};
constexpr JsonSpelling kChromiumSpelling{"url", "folder", "name", "url"};
constexpr JsonSpelling kFirefoxSpelling{"text/x-moz-place", "text/x-moz-place-container", "title",
                                        "uri"};

// Fills the tree below its roots, given in order with the folder each became: without
// recursion, each folder's children are taken from a stack of (node, folder).
void addJsonChildren(BookmarkTree& tree, std::vector<std::pair<const rapidjson::Value*, int>> stack,
                     const JsonSpelling& spelling)
{
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        const auto [node, folder] = stack.back();
        stack.pop_back();
        std::vector<std::pair<const rapidjson::Value*, int>> subfolders;
        if (const rapidjson::Value* children = JsonArray(*node, "children")) {
            for (const rapidjson::Value& child : children->GetArray()) {
                const QString type = JsonString(child, "type");
                if (type == QLatin1String(spelling.link))
                    tree.folders[size_t(folder)].bookmarks.push_back(
                        {JsonString(child, spelling.title), JsonString(child, spelling.address)});
                else if (type == QLatin1String(spelling.folder))
                    subfolders.emplace_back(
                        &child, tree.addFolder(folder, JsonString(child, spelling.title)));
            }
        }
        stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
    }
}

bool isFolderNode(const rapidjson::Value& node)
{
    return JsonString(node, "type") == u"folder" || JsonMember(node, "children");
}

bool isTrash(const QString& key)
{
    return key.compare(QLatin1String("trash"), Qt::CaseInsensitive) == 0;
}

bool isEmptyObject(const rapidjson::Value& value)
{
    return !value.IsObject() || value.MemberCount() == 0;
}

// Every root folder of "roots", with its key, trash left out: the roots themselves, and the
// roots of an object that holds roots, as Opera's "custom_root" does.
std::vector<std::pair<QString, const rapidjson::Value*>>
chromiumRoots(const rapidjson::Value& roots)
{
    std::vector<std::pair<QString, const rapidjson::Value*>> found;
    for (const auto& [key, node] : JsonMembersByKey(roots)) {
        if (isTrash(key) || isEmptyObject(*node))
            continue;
        if (isFolderNode(*node)) {
            found.emplace_back(key, node);
            continue;
        }
        for (const auto& [innerKey, child] : JsonMembersByKey(*node)) {
            if (!isTrash(innerKey) && child->IsObject() && isFolderNode(*child))
                found.emplace_back(innerKey, child);
        }
    }
    // The known roots in their order, the others after them in the order of their keys.
    const auto rank = [](const QString& key) {
        for (size_t i = 0; i < std::size(kChromiumRoots); ++i) {
            if (key == QLatin1String(kChromiumRoots[i].first))
                return int(i);
        }
        return int(std::size(kChromiumRoots));
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    return found;
}

QString rootName(const QString& key)
{
    for (const auto& [k, name] : kChromiumRoots) {
        if (key == QLatin1String(k))
            return QString::fromUtf8(name);
    }
    return key;
}

} // namespace

Result<BookmarkTree> ParseChromiumBookmarks(QByteArray bytes)
{
    JsonText json;
    if (Result<> parsed = json.parse(std::move(bytes)); !parsed)
        return parsed.failure();
    const rapidjson::Value* top = JsonMember(json.root(), "roots");
    if (!top || isEmptyObject(*top))
        return Fail(0, QStringLiteral("no \"roots\""));
    BookmarkTree tree;
    std::vector<std::pair<const rapidjson::Value*, int>> roots;
    for (const auto& [key, root] : chromiumRoots(*top))
        roots.emplace_back(root, tree.addFolder(0, rootName(key)));
    addJsonChildren(tree, std::move(roots), kChromiumSpelling);
    return tree;
}

Result<BookmarkTree> ParseFirefoxBackup(QByteArray bytes)
{
    if (bytes.startsWith(QByteArrayView(kMozLz4Magic, sizeof kMozLz4Magic))) {
        Result<QByteArray> unpacked = unpackMozLz4(bytes);
        if (!unpacked)
            return unpacked.failure();
        bytes = std::move(*unpacked);
    }
    JsonText json;
    if (Result<> parsed = json.parse(std::move(bytes)); !parsed)
        return parsed.failure();
    const rapidjson::Value& top = json.root();
    if (JsonString(top, "type") != QLatin1String(kFirefoxSpelling.folder))
        return Fail(0, QStringLiteral("no Firefox bookmark backup"));
    BookmarkTree tree;
    std::vector<std::pair<const rapidjson::Value*, int>> roots;
    if (const rapidjson::Value* children = JsonArray(top, "children")) {
        for (const rapidjson::Value& root : children->GetArray()) {
            if (JsonString(root, "type") != QLatin1String(kFirefoxSpelling.folder))
                continue;
            if (const std::optional<QString> name =
                    firefoxRootName(JsonString(root, "guid"), JsonString(root, "title")))
                roots.emplace_back(&root, tree.addFolder(0, *name));
        }
    }
    addJsonChildren(tree, std::move(roots), kFirefoxSpelling);
    return tree;
}

Result<BookmarkTree> ReadFirefoxPlaces(const QByteArray& database, const QByteArray& nativePath)
{
    // A private copy of the database and its log, made by reading alone.
    const QTemporaryDir copy;
    if (!copy.isValid())
        return Fail(0, QStringLiteral("no private folder for the copy"));
    const QByteArray target = QFile::encodeName(copy.path()) + "/places.sqlite";
    if (Result<> written = WriteFileSafely(target, database); !written)
        return written.failure();
    // A database from standard input comes without its log.
    const Result<QByteArray> log = nativePath.isEmpty()
                                       ? Result<QByteArray>(Fail(ENOENT))
                                       : ReadRegularFile(nativePath + "-wal", kSourceReadLimit);
    if (!log && log.error() != ENOENT) // without a log everything is in the database
        return log.failure();
    if (log) {
        if (Result<> written = WriteFileSafely(target + "-wal", *log); !written)
            return written.failure();
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(target.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK)
        return Fail(0, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
    // No title or address is longer; a store that makes one (a generated column of 300 MB) is
    // refused with SQLite's reason before it fills the memory.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kPlacesTextLimit);
    if (Result<> tables = placesTablesAreTables(db.get()); !tables)
        return tables.failure();
    const Result<QHash<qint64, std::vector<PlacesRow>>> children = placesRows(db.get());
    if (!children)
        return children.failure();
    BookmarkTree tree;
    std::vector<std::pair<qint64, int>> stack; // (bookmark id of a folder, its folder index)
    for (const auto& [guid, name] : kFirefoxRoots) {
        for (const std::vector<PlacesRow>& rows : *children) {
            for (const PlacesRow& row : rows) {
                if (row.guid == guid)
                    stack.emplace_back(row.id, tree.addFolder(0, QString::fromUtf8(name)));
            }
        }
    }
    std::reverse(stack.begin(), stack.end());
    QSet<qint64> visited; // a store's rows may name a folder inside itself
    while (!stack.empty()) {
        const auto [id, folder] = stack.back();
        stack.pop_back();
        const std::vector<PlacesRow>& rows = children->value(id);
        if (visited.contains(id)) {
            const auto links = std::count_if(rows.begin(), rows.end(),
                                             [](const PlacesRow& r) { return r.type == 1; });
            tree.refused += int(links);
            tree.problems << QStringLiteral("the folder \"%1\" lies inside itself: %2 bookmarks "
                                            "in it not taken again")
                                 .arg(tree.folders[size_t(folder)].name)
                                 .arg(links);
            continue;
        }
        visited.insert(id);
        std::vector<std::pair<qint64, int>> subfolders;
        for (const PlacesRow& row : rows) {
            if (row.type == 1)
                tree.folders[size_t(folder)].bookmarks.push_back({row.title, row.url});
            else if (row.type == 2)
                subfolders.emplace_back(row.id, tree.addFolder(folder, row.title));
        }
        stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
    }
    countDetachedLoops(*children, visited, tree);
    return tree;
}

std::vector<IniSection> ParseIni(const QByteArray& bytes)
{
    std::vector<IniSection> sections;
    IniSection* current = nullptr;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            current = &sections.back();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (current && equals > 0) {
            const QString key = line.left(equals).trimmed();
            if (!current->values.contains(key))
                current->values.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return sections;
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

std::optional<BrowserStore> DefaultStore(const QString& browser, const QString& home)
{
    for (BrowserStore& store : FindBrowserStores(home)) {
        if (store.browser == browser && store.isDefault)
            return std::move(store);
    }
    return std::nullopt;
}

Result<BookmarkTree> ReadBookmarkSource(SourceKind kind, QByteArray bytes,
                                        const QByteArray& nativePath)
{
    switch (kind) {
    case SourceKind::Export:
        return ParseBookmarkFile(bytes);
    case SourceKind::ChromiumJson:
        return ParseChromiumBookmarks(std::move(bytes));
    case SourceKind::FirefoxBackup:
        return ParseFirefoxBackup(std::move(bytes));
    case SourceKind::FirefoxPlaces:
        return ReadFirefoxPlaces(bytes, nativePath);
    case SourceKind::Unknown:
        break;
    }
    return Fail(0, QStringLiteral("no bookmark store"));
}

Result<QString> SourceFileOf(const QString& source, const QString& home)
{
    if (!KnownBrowsers().contains(source) || QFileInfo::exists(source))
        return source;
    const std::optional<BrowserStore> store = DefaultStore(source, home);
    if (!store)
        return Fail(0, QStringLiteral("no default %1 profile with bookmarks under %2 (see --list)")
                           .arg(source, home));
    return store->path;
}

Result<BookmarkTree> ReadBookmarksOf(const QString& sourcePath)
{
    // "-" is standard input, as the coreutils take it; ./- names a file.
    const bool standardInput = sourcePath == u"-";
    const QString name = standardInput ? QStringLiteral("standard input") : sourcePath;
    const QByteArray path = standardInput ? QByteArray() : QFile::encodeName(sourcePath);
    Result<QByteArray> bytes = standardInput ? ReadStandardInput(kSourceReadLimit)
                                             : ReadRegularFile(path, kSourceReadLimit);
    if (!bytes)
        return Fail(bytes.error(),
                    QStringLiteral("cannot read %1: %2").arg(name, ReasonText(bytes.failure())));
    const SourceKind kind = KindOfSource(*bytes);
    if (kind == SourceKind::Unknown)
        return Fail(0, QStringLiteral("%1 is not a bookmark export, Bookmarks file, places.sqlite "
                                      "or Firefox bookmark backup")
                           .arg(name));
    Result<BookmarkTree> tree = ReadBookmarkSource(kind, std::move(*bytes), path);
    if (!tree)
        return Fail(tree.error(), QStringLiteral("cannot read the bookmarks of %1: %2")
                                      .arg(name, ReasonText(tree.failure())));
    return tree;
}

QStringList KnownBrowsers()
{
    QStringList names;
    for (const Family& family : kFirefoxFamily)
        names << QLatin1String(family.browser);
    for (const Family& family : kFirefoxFamily)
        names << QLatin1String(family.browser) + QStringLiteral("-backup");
    for (const Family& family : kChromiumFamily)
        names << QLatin1String(family.browser);
    return names;
}

} // namespace zelm
