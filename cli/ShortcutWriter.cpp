#include "cli/ShortcutWriter.h"

#include "pagegen/FavouriteEntry.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace zelm {
namespace {

constexpr qsizetype kMaxCharacters = 100;
constexpr qsizetype kMaxBytes = 200; // leaves room for " (99999).url" within the 255 of Linux
constexpr int kMaxDepth = 100;       // folders below DIR; deeper ones are reported, not made

bool isForbidden(QChar c)
{
    // Format characters include the bidirectional controls that make "gpj.exe" read "exe.jpg".
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format ||
           QStringView(u"\\/:*?\"<>|").contains(c);
}

bool isReservedOnWindows(QStringView stem)
{
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem).hasMatch();
}

std::optional<QUrl> webAddress(const BookmarkTree::Bookmark& bookmark)
{
    const QUrl url(bookmark.href.trimmed());
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return std::nullopt;
    return url;
}

QString schemeOf(const BookmarkTree::Bookmark& bookmark)
{
    const QString scheme = QUrl(bookmark.href.trimmed()).scheme().toLower();
    return scheme.isEmpty() ? QStringLiteral("no scheme") : scheme;
}

// The address as the shortcut holds it: plain ASCII, so the code page cannot spoil it.
QString shortcutAddress(const QUrl& url)
{
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

QString shortcutText(const QString& address)
{
    return QStringLiteral("[InternetShortcut]\r\nURL=") + address;
}

// The name a file of the family of stem takes for its n-th member: "stem", "stem (2)", ...
QString memberName(const QString& stem, int n)
{
    return n <= 1 ? stem : stem + QStringLiteral(" (%1)").arg(n);
}

// One folder being written: what its files are, what this run has taken of them.
struct FolderState
{
    struct Existing
    {
        QString name; // without ".url"
        QString address;
        bool claimed = false;
    };
    std::shared_ptr<FolderHandle> handle;
    QString path;                                   // for messages
    QSet<QString> namesOnDisk;                      // every name there, case folded
    QSet<QString> taken;                            // names this run gave, case folded
    QHash<QString, std::vector<Existing>> families; // shortcut files by their title's stem
    QHash<QString, int> nextMember;                 // the next " (n)" to try, by family
};

// The address a shortcut file of a folder holds, read only when it is a file of one name alone;
// nothing for a link, a hard link, anything else, or a file without an address.
std::optional<QString> addressIn(const FolderHandle& folder, const QByteArray& name)
{
    const EntryStat stat = StatEntryAt(folder, name);
    if (stat.type != EntryType::File || stat.links != 1)
        return std::nullopt;
    const ReadResult read = ReadRegularFileAt(folder, name, kShortcutReadLimit);
    FavouriteEntry favourite;
    if (read.error != 0 || UrlOfShortcut(read.bytes, favourite) != UrlOutcome::Found)
        return QString();
    return favourite.EntryUrl.trimmed();
}

// A shortcut's title family: its name without ".url" and without a " (n)" behind it.
QString familyOf(const QString& stem)
{
    static const QRegularExpression member(QStringLiteral(" \\(\\d+\\)$"));
    QString family = stem;
    family.remove(member);
    return family.toCaseFolded();
}

class Importer
{
public:
    Importer(const BookmarkTree& tree, bool force, ImportReport& report)
        : m_tree(tree), m_force(force), m_report(report)
    {
        // Each folder's count of links below it, children after their parents.
        m_links.assign(tree.folders.size(), 0);
        for (size_t i = tree.folders.size(); i-- > 0;) {
            for (const BookmarkTree::Bookmark& bookmark : tree.folders[i].bookmarks)
                m_links[i] += webAddress(bookmark) ? 1 : 0;
            if (i > 0)
                m_links[size_t(tree.folders[i].parent)] += m_links[i];
        }
    }

    void run(const std::shared_ptr<FolderHandle>& root, const QString& dir)
    {
        makeFolders(root, dir);
        writeFiles();
    }

private:
    // The folders are made first, in order, by one thread; their shortcuts are then written by
    // several at once, each folder by one of them, as a disk takes many writes best together.
    void writeFiles()
    {
        const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        std::atomic<size_t> next{0};
        std::vector<ImportReport> reports(threads);
        std::vector<std::thread> writers;
        for (unsigned t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                for (size_t job = next++; job < m_jobs.size(); job = next++) {
                    const BookmarkTree::Folder& folder = m_tree.folders[size_t(m_jobs[job].folder)];
                    for (const BookmarkTree::Bookmark& bookmark : folder.bookmarks) {
                        if (const std::optional<QUrl> url = webAddress(bookmark))
                            writeBookmark(*m_jobs[job].target, bookmark, *url, reports[t]);
                    }
                }
            });
        }
        for (std::thread& writer : writers)
            writer.join();
        for (const ImportReport& part : reports) {
            m_report.written += part.written;
            m_report.existing += part.existing;
            m_report.refused += part.refused;
            m_report.failed += part.failed;
            m_report.failures += part.failures;
        }
    }

    void makeFolders(const std::shared_ptr<FolderHandle>& root, const QString& dir)
    {
        struct Frame
        {
            int folder;
            std::shared_ptr<FolderState> state;
            int depth;
        };
        std::vector<Frame> stack{{0, enter(root, dir), 0}};
        while (!stack.empty()) {
            const Frame frame = stack.back();
            stack.pop_back();
            const BookmarkTree::Folder& folder = m_tree.folders[size_t(frame.folder)];
            FolderState& here = *frame.state;
            countSkipped(folder);

            // The subfolders with a link to write, each under a name of its own.
            std::vector<std::pair<int, QString>> children;
            for (const int child : folder.children) {
                if (m_links[size_t(child)] > 0)
                    children.emplace_back(
                        child,
                        freshFolderName(here, SafeFileName(m_tree.folders[size_t(child)].name)));
                else
                    skipSubtree(child);
            }
            // Only the files of folders without subfolders are listed: a folder holding both
            // keeps its own links in a subfolder.
            const bool ownLinks =
                std::any_of(folder.bookmarks.begin(), folder.bookmarks.end(),
                            [](const auto& b) { return webAddress(b).has_value(); });
            std::shared_ptr<FolderState> target = frame.state;
            if (frame.folder != 0 && !children.empty() && ownLinks)
                target = openChild(here, freshFolderName(here, QStringLiteral("その他")),
                                   ownLinkCount(folder));
            if (target)
                m_jobs.push_back({std::move(target), frame.folder});
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                const int links = m_links[size_t(it->first)];
                if (frame.depth + 1 > kMaxDepth) {
                    m_report.refused += links;
                    m_report.failures << here.path + u'/' + it->second +
                                             QStringLiteral(": nested more than %1 folders deep, "
                                                            "%2 bookmarks not written")
                                                 .arg(kMaxDepth)
                                                 .arg(links);
                    skipSubtree(it->first);
                } else if (std::shared_ptr<FolderState> child =
                               openChild(here, it->second, links)) {
                    stack.push_back({it->first, std::move(child), frame.depth + 1});
                } else {
                    skipSubtree(it->first);
                }
            }
        }
    }

    int ownLinkCount(const BookmarkTree::Folder& folder) const
    {
        return int(std::count_if(folder.bookmarks.begin(), folder.bookmarks.end(),
                                 [](const auto& b) { return webAddress(b).has_value(); }));
    }

    void countSkipped(const BookmarkTree::Folder& folder)
    {
        for (const BookmarkTree::Bookmark& bookmark : folder.bookmarks) {
            if (!webAddress(bookmark))
                ++m_report.skipped[schemeOf(bookmark)];
        }
    }

    // The bookmarks below a folder that is not written and are no links, counted by scheme;
    // its links, if any, were counted with the reason the folder was not written.
    void skipSubtree(int folder)
    {
        std::vector<int> stack{folder};
        while (!stack.empty()) {
            const BookmarkTree::Folder& f = m_tree.folders[size_t(stack.back())];
            stack.pop_back();
            countSkipped(f);
            stack.insert(stack.end(), f.children.begin(), f.children.end());
        }
    }

    QString freshFolderName(FolderState& here, const QString& name)
    {
        QString candidate = name;
        for (int n = 2; here.taken.contains(candidate.toCaseFolded()); ++n)
            candidate = memberName(name, n);
        here.taken.insert(candidate.toCaseFolded());
        return candidate;
    }

    std::shared_ptr<FolderState> openChild(FolderState& parent, const QString& name, int links)
    {
        int error = 0;
        bool made = false;
        FolderHandle handle = MakeFolderAt(*parent.handle, QFile::encodeName(name), error, &made);
        const QString path = parent.path + u'/' + name;
        if (!handle.isOpen()) {
            const bool refused = error == kLinkRefused || error == ENOTDIR;
            (refused ? m_report.refused : m_report.failed) += links;
            m_report.failures << path + QStringLiteral(": ") +
                                     (error == ENOTDIR ? QStringLiteral("not a folder")
                                                       : ReasonText(error));
            return nullptr;
        }
        ++m_report.folders;
        return enter(std::make_shared<FolderHandle>(std::move(handle)), path, made);
    }

    // Takes stock of what a folder holds already, once, so that each bookmark finds its file.
    std::shared_ptr<FolderState> enter(std::shared_ptr<FolderHandle> handle, const QString& path,
                                       bool madeNow = false)
    {
        auto state = std::make_shared<FolderState>();
        state->handle = std::move(handle);
        state->path = path;
        if (madeNow)
            return state; // a folder this run just made holds nothing yet
        int error = 0;
        const std::optional<FolderContents> contents = ReadFolderAt(*state->handle, ".", error);
        if (!contents)
            return state;
        for (const auto* list : {&contents->files, &contents->subfolders}) {
            for (const FolderEntry& entry : *list)
                state->namesOnDisk.insert(entry.shown.toCaseFolded());
        }
        for (const FolderEntry& entry : contents->files) {
            if (!entry.shown.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
                continue;
            const QString stem = entry.shown.chopped(4);
            const std::optional<QString> address = addressIn(*state->handle, entry.name);
            // A link or a hard link is never taken for ours.
            state->families[familyOf(stem)].push_back(
                {stem, address.value_or(QString()), !address});
        }
        return state;
    }

    void refuse(const FolderState& here, const QString& name, const QString& why, ImportReport& out)
    {
        ++out.refused;
        out.failures << here.path + u'/' + name + QStringLiteral(".url: ") + why;
    }

    void writeBookmark(FolderState& here, const BookmarkTree::Bookmark& bookmark, const QUrl& url,
                       ImportReport& out)
    {
        const QString stem = SafeFileName(bookmark.title);
        const QString address = shortcutAddress(url);
        const QString family = familyOf(stem);
        std::vector<FolderState::Existing>& members = here.families[family];
        // Already there: a file of this title's names holding the same address.
        for (FolderState::Existing& existing : members) {
            if (!existing.claimed && existing.address == address) {
                existing.claimed = true;
                here.taken.insert((existing.name + QStringLiteral(".url")).toCaseFolded());
                ++out.existing;
                return;
            }
        }
        // With --force the first file of the title that holds another address is replaced.
        if (m_force) {
            for (FolderState::Existing& existing : members) {
                if (existing.claimed)
                    continue;
                existing.claimed = true;
                write(here, existing.name, address, Replace::Entry, out);
                return;
            }
        }
        // Else the next free name; a file there holding no address at all is debris, replaced.
        int& n = here.nextMember[family];
        for (int attempt = 0; attempt < 100000; ++attempt) {
            n = std::max(n, 1);
            const QString name = memberName(stem, n++);
            const QString fileName = (name + QStringLiteral(".url")).toCaseFolded();
            if (here.taken.contains(fileName))
                continue;
            const auto debris = std::find_if(members.begin(), members.end(), [&](const auto& e) {
                return !e.claimed && e.address.isEmpty() &&
                       (e.name + QStringLiteral(".url")).toCaseFolded() == fileName;
            });
            if (debris != members.end()) {
                debris->claimed = true;
                write(here, name, address, Replace::Entry, out);
                return;
            }
            if (here.namesOnDisk.contains(fileName))
                continue;
            here.taken.insert(fileName);
            const int error = write(here, name, address, Replace::Never, out, false);
            if (error != EEXIST)
                return;
            // Something holds this name: another run's shortcut, whose address decides, or
            // anything else, which takes no part.
            if (addressIn(*here.handle, QFile::encodeName(name + QStringLiteral(".url"))) ==
                address) {
                ++out.existing;
                return;
            }
        }
        ++out.failed;
        out.failures << here.path + u'/' + stem + QStringLiteral(".url: no free name");
    }

    // Writes the shortcut; a clash with another run's file is handed back, not reported.
    int write(FolderState& here, const QString& name, const QString& address, Replace replace,
              ImportReport& out, bool reportClash = true)
    {
        const QByteArray fileName = QFile::encodeName(name + QStringLiteral(".url"));
        // A new name needs no look first: the move into place refuses to replace anything.
        const EntryStat stat =
            replace == Replace::Never ? EntryStat{} : StatEntryAt(*here.handle, fileName);
        if (stat.type == EntryType::Link || stat.type == EntryType::Folder ||
            stat.type == EntryType::Other) {
            refuse(here, name, QStringLiteral("not a file of its own"), out);
            return kLinkRefused;
        }
        if (stat.type == EntryType::File && stat.links > 1) {
            refuse(here, name, QStringLiteral("a hard link, not written into"), out);
            return EMLINK;
        }
        SafeFileWriter writer;
        SafeWriteOptions options{replace, false, false};
        int error = writer.openAt(here.handle->duplicate(), fileName, options);
        if (error == 0)
            error = writer.write(TextFileBytes(shortcutText(address)));
        if (error == 0)
            error = writer.commit();
        if (error == 0) {
            ++out.written;
        } else if (error != EEXIST || reportClash) {
            ++out.failed;
            out.failures << here.path + u'/' + name + QStringLiteral(".url: ") + ReasonText(error);
        }
        return error;
    }

    struct Job
    {
        std::shared_ptr<FolderState> target;
        int folder;
    };

    const BookmarkTree& m_tree;
    const bool m_force;
    std::vector<Job> m_jobs; // the folders whose shortcuts are to be written
    ImportReport& m_report;
    std::vector<int> m_links;
};

} // namespace

int ImportReport::skippedCount() const
{
    int count = 0;
    for (const int n : skipped)
        count += n;
    return count;
}

QString SafeFileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (QChar c : title)
        name += isForbidden(c) ? QChar(u'_') : c;
    // Cut at whole characters, never between the halves of a surrogate pair.
    while (name.size() > kMaxCharacters || name.toUtf8().size() > kMaxBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    name = name.trimmed();
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("無題");
    const qsizetype dot = name.indexOf(u'.');
    if (isReservedOnWindows(QStringView(name).first(dot < 0 ? name.size() : dot)))
        name.insert(dot < 0 ? name.size() : dot, u'_');
    return name;
}

ImportReport WriteShortcuts(const BookmarkTree& tree, const QString& dir, bool force)
{
    ImportReport report;
    int error = 0;
    const QByteArray root = QFile::encodeName(dir);
    FolderHandle handle;
    if (MakeFolderPath(root, error))
        handle = OpenFolder(root, false, error);
    if (!handle.isOpen()) {
        report.failed = int(tree.bookmarkCount());
        report.failures << dir + QStringLiteral(": ") + ReasonText(error);
        return report;
    }
    Importer(tree, force, report).run(std::make_shared<FolderHandle>(std::move(handle)), dir);
    // Thousands of shortcuts reach the disk together, not one flush each.
    if (report.written > 0) {
        report.syncError = SyncFileSystem(root);
        if (report.syncError != 0)
            report.failures << dir + QStringLiteral(": ") + ReasonText(report.syncError);
    }
    return report;
}

} // namespace zelm
