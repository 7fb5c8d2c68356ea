#include "bookmarks/ShortcutWriter.h"

#include "platform/Counted.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/FolderBudget.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "platform/Workers.h"
#include "shortcut/ShortcutFile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zelm {
namespace {

constexpr qsizetype kNameBytes = 255; // a file name on Linux, ".url" and " (n)" included
constexpr qsizetype kFamilyBytes = kNameBytes - 4 - 8; // what every member keeps: " (99999)"
constexpr int kMaxDepth = 100; // folders below DIR; deeper ones are reported, not made
constexpr qsizetype kParsesForHelpers = 2000; // fewer are parsed sooner than a thread starts

// The threads that write shortcuts at once. The writes wait for no disk until the one flush at
// the end; the time goes to the kernel's work of making each file, which a core each shares.
int writerCount()
{
    return std::min(8, CoreCount());
}

// What Windows forbids in names, with the full-width form that takes its place: all of them are
// in code page 932, so the page shows the title as the user saw it.
constexpr std::pair<char16_t, char16_t> kFullWidth[] = {
    {u'\\', u'\uFF3C'}, {u'/', u'\uFF0F'}, {u':', u'\uFF1A'}, {u'*', u'\uFF0A'}, {u'?', u'\uFF1F'},
    {u'"', u'\uFF02'},  {u'<', u'\uFF1C'}, {u'>', u'\uFF1E'}, {u'|', u'\uFF5C'},
};

// A tab or a line break in a title: white space to whoever shows it.
bool isLineOrTabBreak(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool isControlOrFormat(QChar c)
{
    // Format characters include the bidirectional controls that make "gpj.exe" read "exe.jpg".
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case.
bool isReservedOnWindows(QStringView stem)
{
    const auto is = [](QStringView part, const char* name) {
        return part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (stem.size() == 3)
        return is(stem, "CON") || is(stem, "PRN") || is(stem, "AUX") || is(stem, "NUL");
    return stem.size() == 4 && (is(stem.first(3), "COM") || is(stem.first(3), "LPT")) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

bool endsInDotOrBlank(const QString& name)
{
    return name.endsWith(u'.') || name.endsWith(u' ');
}

// A name Windows reserves gets "_" after its stem. Nothing is left of a name of dots and blanks
// alone.
QString finishName(QString name)
{
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.' || c == u' '; }))
        return {};
    const qsizetype dot = name.indexOf(u'.');
    if (isReservedOnWindows(QStringView(name).first(dot < 0 ? name.size() : dot)))
        name.insert(dot < 0 ? name.size() : dot, u'_');
    return name;
}

// Windows keeps a file's trailing dots and blanks before its ".url", not a folder's.
QString withoutTrailingDotsAndBlanks(QString name)
{
    while (endsInDotOrBlank(name))
        name.chop(1);
    return name;
}

// The name at most limit bytes long on the disk, cut between whole characters: measured once,
// character by character, as a title may be a million characters long.
QString cutToBytes(const QString& name, qsizetype limit)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const char16_t c = name.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const qsizetype width = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        if (bytes + width > limit)
            return name.left(i);
        bytes += width;
        i += pair ? 2 : 1;
    }
    return name;
}

// The name earlier versions gave a title, so that a re-import finds the files they wrote.
QString legacyFileName(const QString& title)
{
    // Only the first 100 characters can stay; the rest is never looked at.
    QString name;
    for (const QChar c : QStringView(title).left(100))
        name += c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format ||
                        QStringView(u"\\/:*?\"<>|").contains(c)
                    ? QChar(u'_')
                    : c;
    if (title.size() > 100 && name.back().isHighSurrogate())
        name.chop(1); // its pair was past the 100th character
    while (name.toUtf8().size() > 200)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    name = finishName(withoutTrailingDotsAndBlanks(name.trimmed()));
    return name.isEmpty() || name == u"." || name == u".." ? QStringLiteral("無題") : name;
}

// What a bookmark's address is to the writer.
enum class AddressKind
{
    Web,         // written
    OtherScheme, // skipped, counted by scheme
    TooLong,     // refused
    Unwritable,  // refused: a line break or NUL would split the shortcut
};

// The address as the store holds it, blanks around it aside, byte for byte: its scheme's letters
// too, which a browser reads either way.
QString exactAddress(const BookmarkTree::Bookmark& bookmark)
{
    return bookmark.href.trimmed();
}

bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The same address, or the same but for its scheme's letter case, as earlier versions wrote the
// scheme in small letters.
bool sameButTheSchemesLetters(const QString& held, const QString& address)
{
    if (held.size() != address.size())
        return false;
    const qsizetype colon = address.indexOf(u':');
    return QStringView(held).sliced(colon + 1) == QStringView(address).sliced(colon + 1) &&
           QStringView(held).first(colon + 1).compare(QStringView(address).first(colon + 1),
                                                      Qt::CaseInsensitive) == 0;
}

// Whether a title gives no name at all (SafeFileName makes nothing of dots and blanks alone).
bool namesNothing(const QString& title)
{
    return std::all_of(title.begin(), title.end(), [](QChar c) { return c == u'.' || c == u' '; });
}

// What the writer needs of a bookmark's address, found by one parse of it.
struct BookmarkAddress
{
    AddressKind kind = AddressKind::OtherScheme;
    QString exact;  // of one to write: exactAddress, sharing the store's text where it is that
    QString scheme; // of one skipped for its scheme
    QString legacy; // as earlier versions wrote it, after the URL parser's normalisation; empty
                    // where that is the exact address
    QString host;   // in the letters its owner reads; only for a bookmark whose title names nothing
};

BookmarkAddress parseAddress(const BookmarkTree::Bookmark& bookmark)
{
    const QString address = exactAddress(bookmark);
    const QUrl url(address);
    BookmarkAddress parsed;
    if (!isWebAddress(address) || !url.isValid()) {
        parsed.scheme = url.scheme().toLower();
        if (parsed.scheme.isEmpty())
            parsed.scheme = QStringLiteral("no scheme");
        return parsed;
    }
    if (address.size() > kMaxBookmarkAddress) {
        parsed.kind = AddressKind::TooLong;
        return parsed;
    }
    if (address.contains(u'\r') || address.contains(u'\n') || address.contains(QChar(0))) {
        parsed.kind = AddressKind::Unwritable;
        return parsed;
    }
    parsed.kind = AddressKind::Web;
    parsed.exact = address;
    const QString legacy = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    if (legacy != address)
        parsed.legacy = legacy;
    if (namesNothing(bookmark.title))
        parsed.host =
            QUrl::fromAce(url.host(QUrl::FullyEncoded).toLatin1(), QUrl::IgnoreIDNWhitelist);
    return parsed;
}

// Each bookmark's address, by folder and then by its place in the folder.
using TreeAddresses = std::vector<std::vector<BookmarkAddress>>;

// The parses are independent and much of a large import's work before the first file: shared
// by the writers' threads, a folder at a time.
TreeAddresses parseAddresses(const BookmarkTree& tree)
{
    TreeAddresses addresses(tree.folders.size());
    std::atomic<size_t> next{0};
    const auto parseFolders = [&] {
        for (size_t i = next++; i < tree.folders.size(); i = next++) {
            addresses[i].reserve(tree.folders[i].bookmarks.size());
            for (const BookmarkTree::Bookmark& bookmark : tree.folders[i].bookmarks)
                addresses[i].push_back(parseAddress(bookmark));
        }
    };
    const qsizetype count = tree.bookmarkCount();
    Workers helpers;
    if (count >= kParsesForHelpers)
        helpers.startEach(writerCount() - 1, parseFolders);
    parseFolders();
    helpers.join();
    return addresses;
}

int webCount(const std::vector<BookmarkAddress>& addresses)
{
    return int(std::count_if(addresses.begin(), addresses.end(),
                             [](const BookmarkAddress& a) { return a.kind == AddressKind::Web; }));
}

// The stem of a bookmark's shortcut: its title made safe, else its host.
// The stem as the version before named it, when a title's tabs and line breaks became "_".
QString withBreaksAsUnderscores(const QString& stem, const BookmarkTree::Bookmark& bookmark)
{
    QString title = bookmark.title;
    if (std::none_of(title.cbegin(), title.cend(), isLineOrTabBreak))
        return stem;
    std::replace_if(title.begin(), title.end(), isLineOrTabBreak, QChar(u'_'));
    return SafeFileName(title); // never empty: a "_" stays
}

QString stemOf(const BookmarkTree::Bookmark& bookmark, const BookmarkAddress& address)
{
    QString stem = SafeFileName(bookmark.title);
    if (stem.isEmpty())
        stem = SafeFileName(address.host);
    return stem.isEmpty() ? QStringLiteral("無題") : stem;
}

// The file name of the family of stem's n-th member: "stem.url", "stem (2).url", ..., the stem
// cut so that the whole name fits.
QString memberFileName(const QString& stem, int n)
{
    const QString suffix =
        (n <= 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".url");
    return cutToBytes(stem, kNameBytes - QFile::encodeName(suffix).size()) + suffix;
}

// A held address as a lookup key: its scheme's letters folded, as sameButTheSchemesLetters
// compares them.
QString addressKey(const QString& address)
{
    const qsizetype colon = address.indexOf(u':');
    return address.first(colon + 1).toLower() + QStringView(address).sliced(colon + 1).toString();
}

// The shortcut files of one title family in a folder, each found by what it holds in constant
// time, so that a thousand bookmarks of one title cost a thousand lookups, not a million.
class Family
{
public:
    struct Existing
    {
        QString name; // without ".url"
        QString address;
        bool claimed = false;
        QByteArray bytes;         // the file's name on the disk, which the name need not spell
        bool replaceable = false; // may be written over: with --force, or as debris
    };

    void add(Existing existing)
    {
        const size_t index = m_members.size();
        if (!existing.claimed) {
            if (!existing.address.isEmpty())
                m_byAddress[addressKey(existing.address)].indices.push_back(index);
            else if (existing.replaceable)
                m_debris[(existing.name + QStringLiteral(".url")).toCaseFolded()].indices.push_back(
                    index);
            if (existing.replaceable)
                m_replaceable.push_back(index);
        }
        m_members.push_back(std::move(existing));
    }

    // An unclaimed file holding the address, or the legacy spelling of it; claimed.
    Existing* claimHolding(const QString& address, const QString& legacy)
    {
        const auto same = [&](const Existing& e) {
            return sameButTheSchemesLetters(e.address, address);
        };
        if (Existing* found = claimFirst(m_byAddress, addressKey(address), same))
            return found;
        if (legacy.isEmpty())
            return nullptr;
        return claimFirst(m_byAddress, addressKey(legacy),
                          [&](const Existing& e) { return e.address == legacy; });
    }

    // An unclaimed file of this name (case folded) that holds no address; claimed.
    Existing* claimDebris(const QString& fileName)
    {
        return claimFirst(m_debris, fileName, [](const Existing&) { return true; });
    }

    // The first unclaimed file that may be written over, whatever it holds; claimed.
    Existing* claimAny()
    {
        while (m_anyFrom < m_replaceable.size() && m_members[m_replaceable[m_anyFrom]].claimed)
            ++m_anyFrom;
        if (m_anyFrom == m_replaceable.size())
            return nullptr;
        Existing& e = m_members[m_replaceable[m_anyFrom++]];
        e.claimed = true;
        return &e;
    }

private:
    // Members under one key, in order; those before from are claimed already.
    struct Bucket
    {
        std::vector<size_t> indices;
        size_t from = 0;
    };

    template <typename Matches>
    Existing* claimFirst(QHash<QString, Bucket>& buckets, const QString& key, Matches matches)
    {
        const auto it = buckets.find(key);
        if (it == buckets.end())
            return nullptr;
        Bucket& bucket = *it;
        while (bucket.from < bucket.indices.size() &&
               m_members[bucket.indices[bucket.from]].claimed)
            ++bucket.from;
        for (size_t i = bucket.from; i < bucket.indices.size(); ++i) {
            Existing& e = m_members[bucket.indices[i]];
            if (!e.claimed && matches(e)) {
                e.claimed = true;
                return &e;
            }
        }
        return nullptr;
    }

    std::vector<Existing> m_members;
    QHash<QString, Bucket> m_byAddress; // unclaimed holders by addressKey
    QHash<QString, Bucket> m_debris;    // unclaimed files holding nothing, by file name
    std::vector<size_t> m_replaceable;  // unclaimed files that may be written over, in order
    size_t m_anyFrom = 0;               // those before it are claimed
};

// One folder being written: what its files are, what this run has taken of them.
struct FolderState
{
    std::shared_ptr<FolderHandle> handle;
    QString path;                           // for messages
    QSet<QString> namesOnDisk;              // every name there, case folded
    QSet<QString> taken;                    // names this run gave, case folded
    std::vector<QByteArray> shortcutNames;  // its ".url" files, read when its turn comes
    QHash<QString, Family> families;        // those files by their title's stem, once read
    QHash<QString, int> nextMember;         // the next " (n)" to try, by the name it gives
    QHash<QString, int> nextFolder;         // the same for subfolders
    QHash<QString, QByteArray> folderBytes; // subfolders whose names are not UTF-8, by text
};

// What a shortcut file of a folder holds: its address, empty where it has none, and whether
// it may be written into; nothing for a link or anything but a file.
struct Held
{
    QString address;
    bool replaceable; // a file of one name alone, never a hard link
};

// A file is known for a shortcut by what it holds, never by its link count: FUSE caches a count
// of two for a while after a file was linked in and its temporary name dropped.
std::optional<Held> heldIn(const FolderHandle& folder, const QByteArray& name)
{
    const EntryStat stat = StatEntryAt(folder, name);
    if (stat.type != EntryType::File)
        return std::nullopt;
    // Read as the export reads it, so that a store exported from these shortcuts finds them.
    const ShortcutUrl read = ReadShortcutAddressAt(folder, name);
    const QString* url = FoundUrl(read);
    return Held{url ? url->trimmed() : QString(), stat.links == 1};
}

// A shortcut's title family: its name without ".url" and without a " (n)" behind it.
QString familyOf(const QString& stem)
{
    static const QRegularExpression member(QStringLiteral(" \\(\\d+\\)$"));
    QString family = stem;
    family.remove(member);
    // Long names are cut to fit, each member by its own " (n)": what they all keep counts.
    return cutToBytes(family, kFamilyBytes).toCaseFolded();
}

// A folder whose shortcuts are to be written: where, and which folder of the tree.
struct FolderJob
{
    std::shared_ptr<FolderState> target;
    int folder;
};

// The folders planned and not yet written, handed from the planner to the writers in the order
// planned: the writers start on the first while the planner makes the next, and a written
// folder closes, so that a tree of any width holds only as many open as there is room for (the
// folder budget, not the queue, bounds them).
using JobQueue = BoundedQueue<FolderJob>;

// The first half of an import, on one thread: the folders made or entered, in order, each
// under a name of its own, and what each holds already; what is not written is counted here.
class FolderPlanner
{
public:
    FolderPlanner(const BookmarkTree& tree, const TreeAddresses& addresses, ImportReport& report)
        : m_tree(tree), m_addresses(addresses), m_report(report)
    {
        // Each folder's count of links below it that can be written, and of those nested too
        // deep, which no folder is made for; children come after their parents.
        const size_t count = tree.folders.size();
        std::vector<int> depth(count, 0);
        for (size_t i = 1; i < count; ++i)
            depth[i] = depth[size_t(tree.folders[i].parent)] + 1;
        m_links.assign(count, 0);
        m_tooDeep.assign(count, 0);
        for (size_t i = count; i-- > 0;) {
            const int links = webCount(addresses[i]);
            (depth[i] > kMaxDepth ? m_tooDeep : m_links)[i] += links;
            if (i > 0) {
                m_links[size_t(tree.folders[i].parent)] += m_links[i];
                m_tooDeep[size_t(tree.folders[i].parent)] += m_tooDeep[i];
            }
        }
    }

    /** Makes or enters the folders, each handed to jobs once its own links may be written. */
    void plan(const std::shared_ptr<FolderHandle>& root, const QString& dir, JobQueue& jobs)
    {
        m_jobs = &jobs;
        makeFolders(root, dir);
    }

private:
    void makeFolders(const std::shared_ptr<FolderHandle>& root, const QString& dir)
    {
        // A subfolder is made when its turn comes, not with its siblings: the stack holds only
        // its parent open, which its siblings share.
        struct Frame
        {
            int folder;
            std::shared_ptr<FolderState> state; // once made or entered
            std::shared_ptr<FolderState> parent;
            QString name;
            int links = 0;
        };
        std::vector<Frame> stack{{0, enter(root, dir, m_links[0]), nullptr, {}}};
        if (!stack.front().state) {
            skipSubtree(0);
            return;
        }
        while (!stack.empty()) {
            Frame frame = std::move(stack.back());
            stack.pop_back();
            if (!frame.state) {
                // A folder that cannot be made takes the deep ones below it along.
                frame.state = openChild(*frame.parent, frame.name, frame.links);
                frame.parent.reset();
                if (!frame.state) {
                    skipSubtree(frame.folder);
                    continue;
                }
            }
            const BookmarkTree::Folder& folder = m_tree.folders[size_t(frame.folder)];
            FolderState& here = *frame.state;
            countSkipped(frame.folder, here.path);

            // The subfolders with a link to write, each under a name of its own.
            std::vector<std::pair<int, QString>> children;
            for (const int child : folder.children) {
                if (m_links[size_t(child)] > 0) {
                    children.emplace_back(child,
                                          folderNameFor(here, m_tree.folders[size_t(child)].name));
                    continue;
                }
                if (const int deep = m_tooDeep[size_t(child)]; deep > 0) {
                    m_report.refused += deep;
                    m_report.failures << here.path + u'/' +
                                             SafeFolderName(m_tree.folders[size_t(child)].name) +
                                             QStringLiteral(": nested more than %1 folders deep, "
                                                            "%2 bookmarks not written")
                                                 .arg(kMaxDepth)
                                                 .arg(deep);
                }
                skipSubtree(child);
            }
            // Only the files of folders without subfolders are listed: a folder holding both
            // keeps its own links in a subfolder.
            const int ownLinks = webCount(m_addresses[size_t(frame.folder)]);
            std::shared_ptr<FolderState> target = frame.state;
            if (frame.folder != 0 && !children.empty() && ownLinks > 0)
                target = openChild(here, freshFolderName(here, QStringLiteral("その他")), ownLinks);
            if (target)
                m_jobs->push({std::move(target), frame.folder});
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                const int links = m_links[size_t(it->first)] + m_tooDeep[size_t(it->first)];
                stack.push_back({it->first, nullptr, frame.state, it->second, links});
            }
        }
    }

    // The bookmarks of a folder that are not written: other schemes counted by scheme,
    // addresses no shortcut can hold refused with the reason.
    void countSkipped(int folder, const QString& path)
    {
        const std::vector<BookmarkTree::Bookmark>& bookmarks =
            m_tree.folders[size_t(folder)].bookmarks;
        for (size_t i = 0; i < bookmarks.size(); ++i) {
            const BookmarkTree::Bookmark& bookmark = bookmarks[i];
            const BookmarkAddress& address = m_addresses[size_t(folder)][i];
            const AddressKind kind = address.kind;
            switch (kind) {
            case AddressKind::Web:
                break;
            case AddressKind::OtherScheme:
                ++m_report.skipped[address.scheme];
                break;
            case AddressKind::TooLong:
            case AddressKind::Unwritable:
                ++m_report.refused;
                m_report.failures << path + u'/' + bookmark.title + QStringLiteral(": ") +
                                         (kind == AddressKind::TooLong
                                              ? QStringLiteral("an address of over 64 KiB")
                                              : QStringLiteral("a line break or NUL in the "
                                                               "address")) +
                                         QStringLiteral(", not written");
                break;
            }
        }
    }

    // The bookmarks below a folder that is not written and are no links, counted by scheme;
    // its links, if any, were counted with the reason the folder was not written.
    void skipSubtree(int folder)
    {
        std::vector<int> stack{folder};
        while (!stack.empty()) {
            const int at = stack.back();
            const BookmarkTree::Folder& f = m_tree.folders[size_t(at)];
            stack.pop_back();
            countSkipped(at, f.name);
            stack.insert(stack.end(), f.children.begin(), f.children.end());
        }
    }

    // A subfolder's name: the folder's title made safe, or the name an earlier version gave it
    // when only that one is there, so that a re-import goes on in the same folder.
    QString folderNameFor(FolderState& here, const QString& title)
    {
        QString name = cutToBytes(SafeFolderName(title), kNameBytes - 8);
        if (name.isEmpty())
            name = QStringLiteral("無題");
        const QString legacy = legacyFileName(title);
        if (legacy != name && !here.namesOnDisk.contains(name.toCaseFolded()) &&
            here.namesOnDisk.contains(legacy.toCaseFolded()))
            name = legacy;
        return freshFolderName(here, name);
    }

    // The name, or "name (n)" for the first n free; numbered on from where the name's
    // numbering stands, so that a thousand folders of one name cost a thousand looks.
    static QString freshFolderName(FolderState& here, const QString& name)
    {
        QString candidate = name;
        if (here.taken.contains(candidate.toCaseFolded())) {
            int& n = here.nextFolder[name.toCaseFolded()];
            n = std::max(n, 2);
            do
                candidate = name + QStringLiteral(" (%1)").arg(n++);
            while (here.taken.contains(candidate.toCaseFolded()));
        }
        here.taken.insert(candidate.toCaseFolded());
        return candidate;
    }

    std::shared_ptr<FolderState> openChild(FolderState& parent, const QString& name, int links)
    {
        const QByteArray bytes = parent.folderBytes.value(name, QFile::encodeName(name));
        // Room first: the writers close the folders they are done with.
        std::shared_ptr<FolderHandle> counted = TakeFolderRoom(false);
        Result<MadeFolder> handle = MakeFolderAt(*parent.handle, bytes);
        const QString path = parent.path + u'/' + name;
        if (!handle) {
            const int error = handle.error();
            const bool refused = error == kLinkRefused || error == ENOTDIR;
            (refused ? m_report.refused : m_report.failed) += links;
            m_report.failures << path + QStringLiteral(": ") +
                                     (error == ENOTDIR
                                          ? QStringLiteral("not a folder")
                                          : ReasonText(FolderOpenFailure(error, path)));
            return nullptr;
        }
        *counted = std::move(handle->folder);
        std::shared_ptr<FolderState> entered = enter(std::move(counted), path, links, handle->made);
        if (entered)
            ++m_report.folders;
        return entered;
    }

    // Takes stock of what a folder holds already, once, so that each bookmark finds its file.
    // One whose names cannot be read is not written into: the run could not tell what it
    // holds already, and would write a second shortcut beside each.
    std::shared_ptr<FolderState> enter(std::shared_ptr<FolderHandle> handle, const QString& path,
                                       int links, bool madeNow = false)
    {
        auto state = std::make_shared<FolderState>();
        state->handle = std::move(handle);
        state->path = path;
        if (madeNow)
            return state; // a folder this run just made holds nothing yet
        RemoveStaleTemporaries(state->handle->fd());
        const Result<FolderContents> contents = ReadFolderAt(*state->handle, ".");
        if (!contents) {
            m_report.failed += links;
            m_report.failures << path + QStringLiteral(": cannot read what the folder holds (") +
                                     ReasonText(contents.failure()) +
                                     QStringLiteral("), so nothing was written into it");
            return nullptr;
        }
        for (const FileList::File file : contents->files)
            state->namesOnDisk.insert(file.shown().toCaseFolded());
        for (const FolderEntry& entry : contents->subfolders)
            state->namesOnDisk.insert(entry.shown().toCaseFolded());
        // A folder unpacked from a Windows archive keeps its code page 932 name: entered by it.
        for (const FolderEntry& entry : contents->subfolders) {
            if (!entry.isUtf8())
                state->folderBytes.insert(entry.shown(), entry.name);
        }
        for (const FileList::File file : contents->files) {
            if (file.shown().endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
                state->shortcutNames.push_back(file.name.toByteArray());
        }
        return state;
    }

    const BookmarkTree& m_tree;
    const TreeAddresses& m_addresses;
    ImportReport& m_report;
    JobQueue* m_jobs = nullptr;
    std::vector<int> m_links;
    std::vector<int> m_tooDeep;
};

// The second half: the shortcuts of the planned folders, each named and written whole.
class ShortcutFiles
{
public:
    ShortcutFiles(const BookmarkTree& tree, const TreeAddresses& addresses, bool force)
        : m_tree(tree), m_addresses(addresses), m_force(force)
    {}

    // The folders are made in order by one thread, the planner; their shortcuts are written
    // by several at once as they come, each folder by one of them, as a disk takes many writes
    // best together.
    void start(JobQueue& jobs)
    {
        const int threads = writerCount();
        m_reports.resize(static_cast<size_t>(threads));
        m_writers.startEach(threads, [this, &jobs] {
            ImportReport& mine = m_reports[size_t(m_started++)];
            while (std::optional<FolderJob> job = jobs.pop()) {
                const size_t folder = size_t(job->folder);
                readShortcuts(*job->target);
                const auto& bookmarks = m_tree.folders[folder].bookmarks;
                for (size_t i = 0; i < bookmarks.size(); ++i) {
                    if (m_addresses[folder][i].kind == AddressKind::Web)
                        writeBookmark(*job->target, bookmarks[i], m_addresses[folder][i], mine);
                }
                // The folder closes here, on this thread, as soon as it is written.
                job->target.reset();
            }
        });
    }

    /** Waits for the writers, once the jobs have ended, and counts what they did in report. */
    void finish(ImportReport& report)
    {
        m_writers.join();
        for (const ImportReport& part : m_reports) {
            report.written += part.written;
            report.existing += part.existing;
            report.refused += part.refused;
            report.failed += part.failed;
            report.failures += part.failures;
        }
    }

private:
    // What the folder's shortcut files hold, read by the thread that writes into it, so that
    // only the folders being written have theirs in memory.
    static void readShortcuts(FolderState& here)
    {
        for (const QByteArray& name : here.shortcutNames) {
            const QString stem = NameText(name).chopped(4);
            const std::optional<Held> held = heldIn(*here.handle, name);
            // A link is never taken for ours.
            here.families[familyOf(stem)].add(
                {stem, held ? held->address : QString(), !held, name, held && held->replaceable});
        }
        here.shortcutNames = {};
    }

    void refuse(const FolderState& here, const QString& name, const QString& why, ImportReport& out)
    {
        ++out.refused;
        out.failures << here.path + u'/' + name + QStringLiteral(".url: ") + why;
    }

    // An unclaimed file of the families holding the address, as this or an earlier version
    // wrote it; claimed for this bookmark.
    static Family::Existing* claimExisting(FolderState& here, const QStringList& families,
                                           const QString& address, const QString& legacy)
    {
        for (const QString& family : families) {
            const auto it = here.families.find(family);
            if (it == here.families.end())
                continue;
            if (Family::Existing* existing = it->claimHolding(address, legacy))
                return existing;
        }
        return nullptr;
    }

    void writeBookmark(FolderState& here, const BookmarkTree::Bookmark& bookmark,
                       const BookmarkAddress& parsed, ImportReport& out)
    {
        const QString& address = parsed.exact;
        // Made when its turn comes and let go with it: the tree's addresses stay as small as
        // the store's text while the import runs.
        const Address value(address);
        const QString stem = stemOf(bookmark, parsed);
        // A folder that held no shortcut when entered, as one this run made, has none to match.
        Family* members = nullptr;
        if (!here.families.isEmpty()) {
            const QString family = familyOf(stem);
            QStringList families{family};
            // Earlier versions dropped a title's trailing dots and blanks, and before them its
            // forbidden characters became "_"; its tabs and line breaks became "_" too.
            for (const QString& earlier : {familyOf(withoutTrailingDotsAndBlanks(stem)),
                                           familyOf(legacyFileName(bookmark.title)),
                                           familyOf(withBreaksAsUnderscores(stem, bookmark))}) {
                if (!families.contains(earlier))
                    families << earlier;
            }
            // Already there: a file of this title's names holding the same address.
            if (Family::Existing* existing =
                    claimExisting(here, families, address, parsed.legacy)) {
                here.taken.insert((existing->name + QStringLiteral(".url")).toCaseFolded());
                ++out.existing;
                return;
            }
            members = &here.families[family];
            // With --force the first file of the title that holds another address is replaced.
            if (m_force) {
                if (Family::Existing* existing = members->claimAny()) {
                    (void)write(here, existing->name, existing->bytes, value, Replace::Entry, out);
                    return;
                }
            }
        }
        // Else the next free name; a file there holding no address at all is debris, replaced.
        // Counted by the name the stem gives, cut to fit: long titles that differ only past the
        // cut share their numbering. "X (2)" coming first must not push "X" past its "X.url".
        int& n = here.nextMember[memberFileName(stem, 1).toCaseFolded()];
        for (int attempt = 0; attempt < 100000; ++attempt) {
            n = std::max(n, 1);
            const QString name = memberFileName(stem, n++).chopped(4);
            const QString fileName = (name + QStringLiteral(".url")).toCaseFolded();
            if (here.taken.contains(fileName))
                continue;
            if (Family::Existing* debris = members ? members->claimDebris(fileName) : nullptr) {
                (void)write(here, name, debris->bytes, value, Replace::Entry, out);
                return;
            }
            if (here.namesOnDisk.contains(fileName))
                continue;
            here.taken.insert(fileName);
            const Result<> written =
                write(here, name, QFile::encodeName(name + QStringLiteral(".url")), value,
                      Replace::Never, out, false);
            if (written.error() != EEXIST)
                return;
            // Something holds this name: another run's shortcut, whose address decides, or
            // anything else, which takes no part.
            const std::optional<Held> held =
                heldIn(*here.handle, QFile::encodeName(name + QStringLiteral(".url")));
            if (held && held->address == address) {
                ++out.existing;
                return;
            }
        }
        ++out.failed;
        out.failures << here.path + u'/' + stem + QStringLiteral(".url: no free name");
    }

    // Writes the shortcut as fileName, shown as name, and counts the outcome in out; a clash
    // with another run's file (EEXIST) is handed back for the next name, not reported.
    Result<> write(FolderState& here, const QString& name, const QByteArray& fileName,
                   const Address& address, Replace replace, ImportReport& out,
                   bool reportClash = true)
    {
        // A new name needs no look first: the move into place refuses to replace anything.
        const EntryStat stat =
            replace == Replace::Never ? EntryStat{} : StatEntryAt(*here.handle, fileName);
        if (stat.type == EntryType::Link || stat.type == EntryType::Folder ||
            stat.type == EntryType::Other) {
            refuse(here, name, QStringLiteral("not a file of its own"), out);
            return Fail(kLinkRefused);
        }
        if (stat.type == EntryType::File && stat.links > 1) {
            refuse(here, name, QStringLiteral("a hard link, not written into"), out);
            return Fail(EMLINK);
        }
        SafeFileWriter writer;
        SafeWriteOptions options;
        options.replace = replace;
        options.durable = false; // one flush of the file system at the end
        options.sweep = false;   // the folder was swept once, when entered
        Result<> written = writer.openAt(*here.handle, fileName, options);
        if (written)
            written = writer.write(ShortcutFileBytes(address));
        if (written)
            written = writer.commit();
        if (written) {
            ++out.written;
        } else if (written.error() != EEXIST || reportClash) {
            ++out.failed;
            out.failures << here.path + u'/' + name + QStringLiteral(".url: ") +
                                ReasonText(written.failure());
        }
        return written;
    }

    const BookmarkTree& m_tree;
    const TreeAddresses& m_addresses;
    const bool m_force;
    std::vector<ImportReport> m_reports; // one for each writer
    std::atomic<int> m_started{0};
    Workers m_writers; // last, so that they are joined before the rest goes
};

} // namespace

int ImportReport::skippedCount() const
{
    int count = 0;
    for (const int n : skipped)
        count += n;
    return count;
}

QStringList ImportReport::summary(const QString& dir) const
{
    QStringList lines{QStringLiteral("wrote %1 in %2 under %3")
                          .arg(Counted(written, "shortcut", "shortcuts"),
                               Counted(folders, "folder", "folders"), dir)};
    QStringList why;
    if (existing)
        why << QStringLiteral("%1 already there").arg(existing);
    for (auto it = skipped.constBegin(); it != skipped.constEnd(); ++it)
        why << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    if (refused)
        why << QStringLiteral("%1 refused").arg(refused);
    if (failed)
        why << QStringLiteral("%1 could not be written").arg(failed);
    if (accounted() > written)
        lines << QStringLiteral("skipped %1: %2")
                     .arg(Counted(accounted() - written, "bookmark", "bookmarks"),
                          why.join(QStringLiteral(", ")));
    return lines;
}

namespace {
// Each character Windows forbids in its full-width form, control and format characters "_", a
// lone surrogate, which no file system can spell, U+FFFD.
QString withSafeCharacters(QString title)
{
    ReplaceLoneSurrogates(title);
    QString name;
    name.reserve(title.size());
    for (const QChar c : std::as_const(title)) {
        const auto wide = std::find_if(std::begin(kFullWidth), std::end(kFullWidth),
                                       [c](const auto& pair) { return pair.first == c; });
        if (wide != std::end(kFullWidth))
            name += QChar(wide->second);
        else if (isLineOrTabBreak(c))
            name += QChar(u' '); // as a bookmark file's reader folds it, so every source agrees
        else
            name += isControlOrFormat(c) ? QChar(u'_') : c;
    }
    return name;
}
} // namespace

QString SafeFileName(const QString& title)
{
    return finishName(withSafeCharacters(title));
}

QString SafeFolderName(const QString& title)
{
    return finishName(withoutTrailingDotsAndBlanks(withSafeCharacters(title)));
}

QString TitleOfFileName(const QString& name)
{
    QString title = name;
    for (QChar& c : title) {
        const auto wide = std::find_if(std::begin(kFullWidth), std::end(kFullWidth),
                                       [c](const auto& pair) { return pair.second == c; });
        if (wide != std::end(kFullWidth))
            c = QChar(wide->first);
    }
    return title;
}

QString ShortcutFileName(const QString& stem, int n)
{
    return memberFileName(stem, n);
}

ImportReport WriteShortcuts(const BookmarkTree& tree, const QString& dir, bool force)
{
    ImportReport report;
    const QByteArray root = QFile::encodeName(dir);
    const Result<> made = MakeFolderPath(root);
    Result<FolderHandle> handle = made ? OpenFolder(root, false) : made.failure();
    if (!handle) {
        report.failed = int(tree.bookmarkCount());
        report.refused = tree.refused;
        report.failures = tree.problems;
        report.failures << dir + QStringLiteral(": ") + ReasonText(handle.failure());
        return report;
    }
    report.refused += tree.refused;
    report.failures += tree.problems;
    const TreeAddresses addresses = parseAddresses(tree);
    AllowManyOpenFiles();
    std::shared_ptr<FolderHandle> rootFolder = TakeFolderRoom(false);
    *rootFolder = std::move(*handle);
    JobQueue jobs;
    ShortcutFiles files(tree, addresses, force);
    files.start(jobs);
    FolderPlanner(tree, addresses, report).plan(rootFolder, dir, jobs);
    rootFolder.reset();
    jobs.close();
    files.finish(report);
    // Thousands of shortcuts reach the disk together, not one flush each.
    if (report.written > 0) {
        report.synced = SyncFileSystem(root);
        if (!report.synced)
            report.failures << dir + QStringLiteral(": ") + ReasonText(report.synced.failure());
    }
    return report;
}

} // namespace zelm
