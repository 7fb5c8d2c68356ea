#include "linkcheck/CheckRun.h"

#include "linkcheck/CheckCache.h"
#include "linkcheck/CheckReport.h"
#include "linkcheck/IconFetcher.h"
#include "listing/FileLister.h"
#include "listing/ShortcutStream.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "shortcut/Address.h"
#include "shortcut/IconName.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <deque>
#include <functional>
#include <vector>

namespace zelm {
namespace {

bool isInside(const QString& inner, const QString& outer)
{
    return inner == outer || inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

bool excluded(const QString& url, const QList<QRegularExpression>& excludes)
{
    return std::any_of(excludes.begin(), excludes.end(),
                       [&](const QRegularExpression& e) { return e.match(url).hasMatch(); });
}

// Runs the event loop until every request of the checker, fetcher or lookup has ended.
template <typename Requests> void waitUntilIdle(Requests& requests)
{
    if (requests.pending() == 0)
        return;
    QEventLoop loop;
    QObject::connect(&requests, &Requests::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

// A permanent move to a page that works: the one result a shortcut is rewritten for.
bool fixable(const CheckResult& result)
{
    return result.kind == CheckResult::Kind::Moved && result.permanent && result.status >= 200 &&
           result.status < 300 && IsWebScheme(result.finalUrl);
}

// The shortcuts of the folder with an http or https address, read as the Create command reads
// them, and those of them excluded.
struct Listed
{
    std::vector<CheckedShortcut> shortcuts;
    // Each checked once, however many shortcuts hold it: Qt's reading of its value, all the
    // check needs of it later, and a fraction of the value's size kept for every address.
    QMap<QString, QUrl> addresses;
    int excludedLinks = 0;

    /** Qt's reading of a listed shortcut's address. */
    const QUrl& addressOf(const QString& text) const
    {
        const auto found = addresses.constFind(text);
        Q_ASSERT(found != addresses.constEnd());
        return *found;
    }
};

// Hands on each shortcut of the folder with an http or https address, parsed once, and counts
// those excluded.
ListingResult eachWebShortcut(const CheckRunOptions& options, int& excludedLinks,
                              const std::function<void(const StreamedShortcut&, Address)>& take)
{
    StreamOptions stream;
    // A shortcut to fix or move is reached through the folder it was listed in.
    stream.keepFolders = options.fixMoved || options.fixArchived || !options.moveTo.isEmpty();
    return StreamShortcuts(
        options.folder, {},
        [&](const StreamedShortcut& shortcut) {
            if (!shortcut.url())
                return true;
            Address address(shortcut.url()->trimmed());
            if (!address.url().isValid() || !IsWebScheme(address.url()))
                return true;
            if (excluded(address.text(), options.excludes)) {
                ++excludedLinks;
                return true;
            }
            take(shortcut, std::move(address));
            return true;
        },
        stream);
}

ListingResult listShortcuts(const CheckRunOptions& options, Listed& listed)
{
    return eachWebShortcut(
        options, listed.excludedLinks, [&](const StreamedShortcut& shortcut, Address address) {
            const QString text = address.text();
            listed.shortcuts.push_back(
                {shortcut.entry, text, {}, false, shortcut.folder, shortcut.name});
            if (!listed.addresses.contains(text))
                listed.addresses.insert(text, address.url());
        });
}

QString cannotList(const ListingResult& listing)
{
    return QStringLiteral("cannot list the folder %1: %2")
        .arg(listing.path(), ReasonText(listing.failure()));
}

// Rewrites a shortcut to a new address (where its link moved for good, or its archived copy),
// in the folder it was listed in: the file read once, and rewritten from those bytes where they
// still hold the checked address.
Result<> fixShortcut(const CheckedShortcut& shortcut, const QString& newUrl)
{
    const EntryType type = StatEntryAt(*shortcut.folder, shortcut.name).type;
    if (type == EntryType::Missing)
        return Fail(ENOENT);
    if (type != EntryType::File)
        return Fail(0, QStringLiteral("it is a link, not a file of its own"));
    const Result<QByteArray> read =
        ReadRegularFileAt(*shortcut.folder, shortcut.name, kShortcutReadLimit, FollowLinks::No);
    if (!read)
        return read.failure();
    const Result<QByteArray> bytes = ShortcutWithUrl(*read, shortcut.url, newUrl);
    if (!bytes)
        return bytes.failure();
    return WriteFileAt(*shortcut.folder, shortcut.name, *bytes);
}

// Whether a shortcut's address is already the archived copy, as written or fully encoded.
// The address is the shortcut's text, and Qt's reading of it the check made.
bool isTheCopy(const QString& address, const QUrl& read, const QString& copy)
{
    return !copy.isEmpty() && (SameAddressKey(address) == SameAddressKey(copy) ||
                               read.toString(QUrl::FullyEncoded) == copy);
}

// The address a shortcut is rewritten to: where its link moved for good, or the archived copy of
// a broken one; empty for none.
QString fixedAddress(const CheckRunOptions& options, const Listed& listed,
                     const CheckedShortcut& shortcut, const CheckResult& result)
{
    if (options.fixMoved && fixable(result))
        return FinalAddress(result);
    // A shortcut that already points at its copy, itself dead, is left as it is.
    if (options.fixArchived && result.kind == CheckResult::Kind::Broken &&
        !isTheCopy(shortcut.url, listed.addressOf(shortcut.url), shortcut.archived))
        return shortcut.archived;
    return {};
}

// Rewrites the shortcuts that --fix-moved and --fix-archived ask for, and tells what could not
// be; how many were, failures counting the rest.
int fixShortcuts(const CheckRunOptions& options, Listed& listed,
                 const QHash<QString, CheckResult>& results, int& failures,
                 const std::function<void(const QString&)>& warn)
{
    int fixed = 0;
    for (CheckedShortcut& shortcut : listed.shortcuts) {
        const QString address =
            fixedAddress(options, listed, shortcut, results.value(shortcut.url));
        if (address.isEmpty())
            continue;
        const Result<> rewritten = fixShortcut(shortcut, address);
        if (!rewritten) {
            ++failures;
            warn(QStringLiteral("cannot fix %1: %2")
                     .arg(ReportedEntryPath(shortcut.listed), ReasonText(rewritten.failure())));
            continue;
        }
        shortcut.fixed = true;
        ++fixed;
    }
    return fixed;
}

// Moves each broken shortcut below DIR, under its path below FOLDER, and tells what could not
// be moved; how many. DIR's missing folders are made from its deepest existing folder, held
// open since before the check, never through a link.
int moveBroken(const Listed& listed, const QHash<QString, CheckResult>& results,
               const ResolvedTarget& target, const FolderHandle& existingFolder,
               const std::function<void(const QString&)>& warn)
{
    const QString& existing = target.existing;
    const QString missing = target.full.mid(existing.size() + (existing.endsWith(u'/') ? 0 : 1));
    const QByteArray below = missing.isEmpty() ? QByteArray() : QFile::encodeName(missing) + '/';
    int failures = 0;
    for (const CheckedShortcut& shortcut : listed.shortcuts) {
        if (results.value(shortcut.url).kind != CheckResult::Kind::Broken || shortcut.fixed)
            continue;
        const Result<> moved = MoveFileIntoAt(*shortcut.folder, shortcut.name, existingFolder,
                                              below + EntryNameBytes(shortcut.listed));
        if (!moved) {
            ++failures;
            warn(QStringLiteral("cannot move %1: %2")
                     .arg(ReportedEntryPath(shortcut.listed), ReasonText(moved.failure())));
        }
    }
    return failures;
}

// Fetches the icon of each host with a working link, where the one kept is not fresh; a line
// that says what came of it.
QString fetchIcons(const CheckRunOptions& options, const Listed& listed,
                   const QHash<QString, CheckResult>& results)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A working page of each host, the first in list order, and the hosts its icon serves: a
    // moved link's page shows under the host its shortcut names, not the one it moved to.
    struct Site
    {
        QUrl page;
        QStringList own; // the hosts its shortcuts name
    };
    QHash<QString, Site> sites;
    for (const CheckedShortcut& shortcut : listed.shortcuts) {
        const CheckResult result = results.value(shortcut.url);
        if (result.kind != CheckResult::Kind::Works && result.kind != CheckResult::Kind::Moved)
            continue;
        const QUrl& listedAddress = listed.addressOf(shortcut.url);
        const QUrl page = result.finalUrl.isValid() ? result.finalUrl : listedAddress;
        const QString host = IconHostOf(page);
        if (host.isEmpty())
            continue;
        Site& site = sites[host];
        if (site.page.isEmpty())
            site.page = page;
        const QString own = IconHostOf(listedAddress);
        if (!own.isEmpty() && !site.own.contains(own))
            site.own << own;
    }
    int fresh = 0;
    int stored = 0;
    int without = 0;
    IconFetcher fetcher(options.iconFolder, options.check);
    const qint64 maxAge = qint64(options.maxAgeHours) * 3600;
    for (const Site& site : std::as_const(sites)) {
        const QStringList hosts = QStringList{IconHostOf(site.page)} + site.own;
        if (std::all_of(hosts.begin(), hosts.end(), [&](const QString& host) {
                return IconIsFresh(options.iconFolder, host, maxAge, now);
            })) {
            ++fresh;
            continue;
        }
        fetcher.fetch(site.page, site.own, [&](bool got) { ++(got ? stored : without); });
    }
    waitUntilIdle(fetcher);
    return QStringLiteral("icons of %1 sites: %2 fetched, %3 kept from before, %4 without one")
        .arg(sites.size())
        .arg(stored)
        .arg(fresh)
        .arg(without);
}

// Asks the archive for the copy of each broken address, or takes what the cache kept of it, and
// keeps what it said; the copies by address. An archive out of reach is told of once.
QHash<QString, QString> lookUpArchive(const CheckRunOptions& options,
                                      const QHash<QString, CheckResult>& results, CheckCache& kept,
                                      const std::function<void(const QString&)>& warn)
{
    QHash<QString, QString> copies;
    const QUrl service = options.archiveService.isEmpty()
                             ? QUrl(QString::fromLatin1(kDefaultArchiveService))
                             : options.archiveService;
    ArchiveLookup archive(service, options.check);
    int unanswered = 0;
    QString why;
    for (auto it = results.constBegin(); it != results.constEnd(); ++it) {
        if (it->kind != CheckResult::Kind::Broken)
            continue;
        const QString address = it.key();
        std::optional<CachedResult> cached = kept.find(address);
        if (cached && cached->archived) {
            if (!cached->archived->isEmpty())
                copies.insert(address, *cached->archived);
            continue;
        }
        archive.lookUp(address, [&, address](const ArchiveAnswer& answer) {
            if (!answer.reached) {
                ++unanswered;
                if (why.isEmpty())
                    why = answer.failure;
                return;
            }
            if (answer.snapshot)
                copies.insert(address, *answer.snapshot);
            if (std::optional<CachedResult> entry = kept.find(address)) {
                entry->archived = answer.snapshot.value_or(QString());
                kept.insert(address, *entry);
            }
        });
    }
    waitUntilIdle(archive);
    if (unanswered > 0)
        warn(QStringLiteral("cannot use the archive %1: %2; %3 broken addresses are reported "
                            "without an archived copy")
                 .arg(service.toString(), why)
                 .arg(unanswered));
    return copies;
}

} // namespace

int ListDuplicates(const CheckRunOptions& options, const CheckRunOutput& output)
{
    // Two walks, so that a million shortcuts cost a number for each address, not the address and
    // its entry: the first counts the keys by their 64-bit hash, the second keeps the shortcuts
    // whose hash came twice. Those are grouped by the key itself, so that two keys of one hash
    // make no group.
    QHash<quint64, quint32> seen;
    qsizetype links = 0;
    int excludedLinks = 0;
    ListingResult listing = eachWebShortcut(
        options, excludedLinks, [&](const StreamedShortcut&, const Address& address) {
            quint32& count = seen[quint64(qHash(address.sameAddressKey()))];
            count = std::min<quint32>(count + 1, 2);
            ++links;
        });
    std::deque<CheckedShortcut> kept;
    QHash<QString, std::vector<const CheckedShortcut*>> groups;
    QStringList order; // each key at its first shortcut
    if (listing) {
        listing = eachWebShortcut(
            options, excludedLinks, [&](const StreamedShortcut& shortcut, const Address& address) {
                const QString& key = address.sameAddressKey();
                if (seen.value(quint64(qHash(key))) < 2)
                    return;
                kept.push_back({shortcut.entry, address.text(), {}, false, {}, {}});
                std::vector<const CheckedShortcut*>& group = groups[key];
                if (group.empty())
                    order << key;
                group.push_back(&kept.back());
            });
    }
    if (!listing) {
        if (output.warn)
            output.warn(cannotList(listing));
        return kCheckUnusable;
    }
    DuplicateReport report(output.report, options.json);
    for (const QString& key : std::as_const(order)) {
        const std::vector<const CheckedShortcut*>& group = groups[key];
        if (group.size() >= 2)
            report.add(key, group);
    }
    if (output.summary)
        output.summary(report.summary(links));
    return kCheckAllWork;
}

Result<ResolvedTarget> ResolveTarget(const QString& path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype n = parts.size(); n >= 0; --n) {
        const QString head = u'/' + parts.mid(0, n).join(u'/');
        const QFileInfo info(head);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty()) {
            if (info.isSymLink())
                return Fail(0, QStringLiteral("passes through a link that leads nowhere"));
            continue;
        }
        const QString rest = parts.mid(n).join(u'/');
        return ResolvedTarget{canonical, rest.isEmpty() ? canonical
                                                        : QDir::cleanPath(canonical + u'/' + rest)};
    }
    return Fail(ENOENT); // not reached: "/" is always there
}

Result<> CheckMoveTarget(const QString& moveTo, const ResolvedTarget& target, const QString& folder)
{
    const QString container = QFileInfo(folder).canonicalFilePath();
    if (container.isEmpty())
        return {}; // a folder that does not exist fails as such when it is listed
    if (isInside(target.full, container))
        return Fail(
            0, QStringLiteral("--move-to %1 lies inside %2: the moved shortcuts would still be "
                              "listed")
                   .arg(moveTo, folder));
    const Result<unsigned long long> from = DeviceOf(QFile::encodeName(container));
    const Result<unsigned long long> to = DeviceOf(QFile::encodeName(target.existing));
    if (!from || !to)
        return Fail(0, QStringLiteral("cannot tell where --move-to %1 lies: %2")
                           .arg(moveTo, ReasonText(from ? to.failure() : from.failure())));
    if (*from != *to)
        return Fail(
            0, QStringLiteral("--move-to %1 lies on another file system than %2: shortcuts are "
                              "moved, never copied, so choose a folder on the same one")
                   .arg(moveTo, folder));
    return {};
}

namespace {

// One run of the check: what was listed, what the cache holds, what each address gave.
class CheckSession
{
public:
    CheckSession(const CheckRunOptions& options, const CheckRunOutput& output)
        : m_options(options), m_output(output), m_warn(orNothing(output.warn)),
          m_summary(orNothing(output.summary)), m_startedAt(QDateTime::currentSecsSinceEpoch()),
          m_cachePath(QFile::encodeName(options.cachePath))
    {}

    int run()
    {
        if (!openMoveTarget())
            return kCheckUnusable;
        if (const ListingResult listing = listShortcuts(m_options, m_listed); !listing) {
            m_warn(cannotList(listing));
            return kCheckUnusable;
        }
        if (!loadCache())
            return kCheckUnusable;
        if (!checkAll(takeFromCache()))
            return kCheckUnusable;
        if (m_options.archived || m_options.fixArchived) {
            const QHash<QString, QString> copies =
                lookUpArchive(m_options, m_results, m_kept, m_warn);
            for (CheckedShortcut& shortcut : m_listed.shortcuts)
                shortcut.archived = copies.value(shortcut.url);
        }
        saveCache();
        return finish();
    }

private:
    using Say = std::function<void(const QString&)>;
    static Say orNothing(const Say& say)
    {
        return say ? say : [](const QString&) {};
    }

    // Resolved once, and its deepest existing folder held open: what is checked here is where
    // the folders are made at the end, whatever links appear on the way meanwhile.
    bool openMoveTarget()
    {
        if (m_options.moveTo.isEmpty())
            return true;
        const Result<ResolvedTarget> target = ResolveTarget(m_options.moveTo);
        if (!target) {
            m_warn(QStringLiteral("--move-to %1 %2")
                       .arg(m_options.moveTo, ReasonText(target.failure())));
            return false;
        }
        if (const Result<> fits = CheckMoveTarget(m_options.moveTo, *target, m_options.folder);
            !fits) {
            m_warn(fits.reason());
            return false;
        }
        m_moveTarget = *target;
        Result<FolderHandle> opened = OpenFolder(QFile::encodeName(m_moveTarget->existing), true);
        if (!opened) {
            m_warn(QStringLiteral("cannot open %1: %2")
                       .arg(m_moveTarget->existing, ReasonText(opened.failure())));
            return false;
        }
        m_moveRoot = std::move(*opened);
        return true;
    }

    bool loadCache()
    {
        if (m_options.cachePath.isEmpty())
            return true;
        // What this run lists, and what was checked within a month: the rest is forgotten, so
        // that the file of a long-used cache does not grow with every address it ever held.
        const CheckCache::Keep inUse = [&](const QString& url, qint64 checkedAt) {
            return m_listed.addresses.contains(url) ||
                   checkedAt >= m_startedAt - kCacheForgetsAfterSecs;
        };
        if (const Result<> loaded = m_kept.load(m_cachePath, m_startedAt, inUse); !loaded) {
            m_warn(QStringLiteral("cannot use the cache %1: %2")
                       .arg(m_options.cachePath, ReasonText(loaded.failure())));
            return false;
        }
        return true;
    }

    // Takes the results that --max-age lets come from the cache; the addresses left to check.
    std::vector<QString> takeFromCache()
    {
        const qint64 freshAfter = m_startedAt - qint64(m_options.maxAgeHours) * 3600;
        std::vector<QString> toCheck;
        for (auto it = m_listed.addresses.constBegin(); it != m_listed.addresses.constEnd(); ++it) {
            const std::optional<CachedResult> cached = m_kept.find(it.key());
            if (m_options.maxAgeHours > 0 && cached && cached->checkedAt >= freshAfter) {
                m_results.insert(it.key(), cached->result);
                ++m_fromCache;
            } else {
                toCheck.push_back(it.key());
            }
        }
        return toCheck;
    }

    // Each answer is kept as it comes, so that an interrupted check resumes where it stopped;
    // a result without any answer waits until the run knows the network was there. False when
    // not one address got an answer.
    bool checkAll(const std::vector<QString>& toCheck)
    {
        LinkChecker checker(checkerOptions(toCheck));
        int done = 0;
        int broken = 0;
        int reached = 0;
        for (const QString& text : toCheck) {
            checker.check(m_listed.addressOf(text), [&, text](const CheckResult& result) {
                m_results.insert(text, result);
                ++done;
                broken += result.kind == CheckResult::Kind::Broken;
                reached += result.reached;
                if (result.answered)
                    m_kept.insert(text, {QDateTime::currentSecsSinceEpoch(), result, {}});
                if (m_output.progress)
                    m_output.progress(done, int(toCheck.size()), broken);
                if (done % 500 == 0)
                    saveCache();
            });
        }
        waitUntilIdle(checker);
        unverifyWhatTheTrustStoreCaused(toCheck);
        if (!toCheck.empty() && reached == 0) {
            Tally tally;
            for (const QString& text : toCheck)
                tally.add(m_results[text]);
            m_warn(NetworkDownMessage(qsizetype(toCheck.size()), tally));
            return false;
        }
        askTheOtherReading(checker, toCheck);
        for (const QString& text : toCheck) {
            if (!m_results[text].answered)
                m_kept.insert(text, {QDateTime::currentSecsSinceEpoch(), m_results[text], {}});
        }
        return true;
    }

    // An address read as UTF-8 from bytes that read cleanly as code page 932 too may be the
    // other one: a broken link is asked for by that reading as well, and is no verdict on the
    // link unless both are broken. The text alone cannot tell which reading its file's bytes
    // had, so every broken address beyond ASCII is asked for so; one that was read as code page
    // 932 gets a reading of no file, which no site serves.
    void askTheOtherReading(LinkChecker& checker, const std::vector<QString>& toCheck)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const QString& text : toCheck) {
            if (m_results.value(text).kind != CheckResult::Kind::Broken)
                continue;
            const std::optional<QString> other = CleanAnsiText(text.toUtf8());
            const QUrl url(other.value_or(QString()), QUrl::TolerantMode);
            if (!other || *other == text || !url.isValid() || !IsWebScheme(url))
                continue;
            checker.check(url, [&, text](const CheckResult& asOther) {
                if (asOther.kind == CheckResult::Kind::Broken)
                    return;
                CheckResult& result = m_results[text];
                result.kind = CheckResult::Kind::Unverified;
                result.reason = QStringLiteral("encoding: read as code page 932 it %1")
                                    .arg(asOther.kind == CheckResult::Kind::Unverified
                                             ? QStringLiteral("is unverified")
                                             : KindName(asOther.kind));
                if (result.answered)
                    m_kept.insert(text, {now, result, {}});
            });
        }
        waitUntilIdle(checker);
    }

    // The checker's options, told whether this machine can check certificates at all when an
    // https address is to be checked.
    CheckOptions checkerOptions(const std::vector<QString>& toCheck) const
    {
        CheckOptions options = m_options.check;
        const bool https = std::any_of(toCheck.begin(), toCheck.end(), [&](const QString& text) {
            return m_listed.addressOf(text).scheme() == u"https";
        });
        if (https)
            options.limits.trustStore = HasTrustStore();
        return options;
    }

    // When every https address failed on its certificate's issuer, this machine's trust store
    // is the likelier cause than every site: none of them is broken.
    void unverifyWhatTheTrustStoreCaused(const std::vector<QString>& toCheck)
    {
        QList<std::pair<QUrl, CheckResult>> checked;
        for (const QString& text : toCheck)
            checked.append({m_listed.addressOf(text), m_results.value(text)});
        if (!EveryHttpsFailedOnItsIssuer(checked))
            return;
        for (const QString& text : toCheck) {
            CheckResult& result = m_results[text];
            if (!result.issuerUnknown)
                continue;
            result.kind = CheckResult::Kind::Unverified;
            result.reason = QStringLiteral("tls: no https site's issuer is trusted here");
        }
    }

    void saveCache()
    {
        if (m_options.cachePath.isEmpty() || !m_cacheSaved)
            return;
        m_cacheSaved = m_kept.save(m_cachePath);
        if (!m_cacheSaved)
            m_warn(QStringLiteral("cannot write the cache %1: %2")
                       .arg(m_options.cachePath, ReasonText(m_cacheSaved.failure())));
    }

    // Fixes, reports in list order, moves, fetches the icons and sums up; the exit status.
    int finish()
    {
        int failures = 0;
        const int fixedCount = fixShortcuts(m_options, m_listed, m_results, failures, m_warn);
        CheckReport report(m_output.report,
                           {m_options.json, m_options.listMoved, m_options.listUnverified});
        int withCopy = 0;
        for (const CheckedShortcut& shortcut : m_listed.shortcuts) {
            report.add(shortcut, m_results[shortcut.url]);
            withCopy += !shortcut.archived.isEmpty();
        }
        const int brokenCount = report.tally().count(CheckResult::Kind::Broken);
        if (m_moveTarget && brokenCount > 0)
            failures += moveBroken(m_listed, m_results, *m_moveTarget, m_moveRoot, m_warn);
        if (!m_options.iconFolder.isEmpty())
            m_summary(fetchIcons(m_options, m_listed, m_results));

        RunFigures figures;
        figures.links = qsizetype(m_listed.shortcuts.size());
        figures.addresses = m_listed.addresses.size();
        figures.fromCache = m_fromCache;
        figures.excluded = m_listed.excludedLinks;
        if (m_options.archived || m_options.fixArchived)
            figures.withCopy = withCopy;
        if (m_options.fixMoved || m_options.fixArchived)
            figures.fixed = fixedCount;
        m_summary(report.summary(figures));
        if (failures > 0 || !m_cacheSaved || brokenCount > 0)
            return kCheckSomeBroken;
        return kCheckAllWork;
    }

    const CheckRunOptions& m_options;
    const CheckRunOutput& m_output;
    const Say m_warn;
    const Say m_summary;
    const qint64 m_startedAt;
    const QByteArray m_cachePath;
    std::optional<ResolvedTarget> m_moveTarget;
    FolderHandle m_moveRoot;
    Listed m_listed;
    CheckCache m_kept;
    QHash<QString, CheckResult> m_results;
    int m_fromCache = 0;
    Result<> m_cacheSaved; // fails once a save failed; no later save is tried
};

} // namespace

int RunCheck(const CheckRunOptions& options, const CheckRunOutput& output)
{
    return CheckSession(options, output).run();
}

int RunCheckCommand(const CheckRunOptions& options, const CheckRunOutput& output)
{
    return options.duplicates ? ListDuplicates(options, output) : RunCheck(options, output);
}

Result<> CheckOptionsFit(const CheckRunOptions& options)
{
    // Without a cache --max-age is for the icons alone.
    if (options.maxAgeHours > 0 && options.cachePath.isEmpty() && options.iconFolder.isEmpty())
        return Fail(0, QStringLiteral("--max-age needs --cache FILE or --icons"));
    if (!options.archiveService.isEmpty() && !options.archived && !options.fixArchived)
        return Fail(0, QStringLiteral("--archive-url needs --archived or --fix-archived"));
    if (options.duplicates &&
        (!options.moveTo.isEmpty() || options.fixMoved || !options.iconFolder.isEmpty() ||
         options.archived || options.fixArchived))
        return Fail(0, QStringLiteral("--duplicates checks nothing: it takes no --move-to, "
                                      "--fix-moved, --icons, --archived or --fix-archived"));
    return {};
}

} // namespace zelm
