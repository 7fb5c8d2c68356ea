#include "linkcheck/CheckRun.h"

#include "linkcheck/CheckCache.h"
#include "linkcheck/IconFetcher.h"
#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/ShortcutStream.h"
#include "pagegen/SiteIcon.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <vector>

namespace zelm {
namespace {

struct Shortcut
{
    ListedEntry listed;
    QString url;      // as the shortcut holds it
    QString archived; // the archived copy of a broken link, when one was found
    bool fixed = false;
};

bool isInside(const QString& inner, const QString& outer)
{
    return inner == outer || inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

bool excluded(const QString& url, const QList<QRegularExpression>& excludes)
{
    return std::any_of(excludes.begin(), excludes.end(),
                       [&](const QRegularExpression& e) { return e.match(url).hasMatch(); });
}

// A permanent move to a page that works: the one result a shortcut is rewritten for.
bool fixable(const CheckResult& result)
{
    return result.kind == CheckResult::Kind::Moved && result.permanent && result.status >= 200 &&
           result.status < 300 && IsWebScheme(result.finalUrl);
}

QString finalText(const CheckResult& result)
{
    return result.finalUrl.toString(QUrl::FullyEncoded);
}

// The reason a JSON object gives: ok, moved, or why the link is broken or unverified.
QString jsonReason(const CheckResult& result)
{
    switch (result.kind) {
    case CheckResult::Kind::Works:
        return QStringLiteral("ok");
    case CheckResult::Kind::Moved:
        return QStringLiteral("moved");
    default:
        return result.reason;
    }
}

QByteArray jsonLine(const Shortcut& shortcut, const CheckResult& result)
{
    QJsonObject object{
        {QStringLiteral("entry"), ReportedEntryPath(shortcut.listed)},
        {QStringLiteral("url"), shortcut.url},
        {QStringLiteral("final_url"), finalText(result)},
        {QStringLiteral("status"), result.status},
        {QStringLiteral("verdict"), KindName(result.kind)},
        {QStringLiteral("reason"), jsonReason(result)},
        {QStringLiteral("ms"), result.ms},
    };
    if (!shortcut.archived.isEmpty())
        object.insert(QStringLiteral("archived"), shortcut.archived);
    if (shortcut.fixed)
        object.insert(QStringLiteral("fixed"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A field of a report line with its control characters written out (\t, \n, \r, \xHH), so that
// a name or an address that holds one cannot split its line or forge another.
QString reportField(const QString& text)
{
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return c.category() == QChar::Other_Control; }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            out += c;
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// The tab-separated line of a link, or nothing for one the report leaves out.
QByteArray reportLine(const Shortcut& shortcut, const CheckResult& result,
                      const CheckRunOptions& options)
{
    const QString head =
        reportField(ReportedEntryPath(shortcut.listed)) + u'\t' + reportField(shortcut.url) + u'\t';
    const QString reason = reportField(result.reason);
    const QString moved = reportField(finalText(result));
    switch (result.kind) {
    case CheckResult::Kind::Broken:
        if (!shortcut.archived.isEmpty())
            return (head + reason +
                    (shortcut.fixed ? QStringLiteral("\tfixed\t")
                                    : QStringLiteral("\tarchived\t")) +
                    reportField(shortcut.archived) + u'\n')
                .toUtf8();
        return (head + reason + u'\n').toUtf8();
    case CheckResult::Kind::Unverified:
        if (!options.listUnverified)
            return {};
        return (head + QStringLiteral("unverified\t") + reason + u'\n').toUtf8();
    case CheckResult::Kind::Moved:
        if (shortcut.fixed)
            return (head + QStringLiteral("fixed\t") + moved + u'\n').toUtf8();
        if (!options.listMoved)
            return {};
        return (head + QStringLiteral("moved\t") + moved + u'\n').toUtf8();
    case CheckResult::Kind::Works:
        return {};
    }
    return {};
}

// Counts by verdict and reason, for the summary line.
struct Tally
{
    QMap<CheckResult::Kind, int> kinds;
    QMap<QString, int> brokenWhy;
    QMap<QString, int> unverifiedWhy;

    void add(const CheckResult& result)
    {
        ++kinds[result.kind];
        if (result.kind == CheckResult::Kind::Broken)
            ++brokenWhy[result.reason];
        else if (result.kind == CheckResult::Kind::Unverified)
            ++unverifiedWhy[result.reason];
    }
};

QString reasons(const QMap<QString, int>& why)
{
    QStringList parts;
    for (auto it = why.constBegin(); it != why.constEnd(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(u", ") + u')';
}

// The shortcuts of the folder with an http or https address, read as the Create command reads
// them, and those of them excluded.
struct Listed
{
    std::vector<Shortcut> shortcuts;
    QMap<QString, QUrl> addresses; // each checked once, however many shortcuts hold it
    int excludedLinks = 0;
};

ListingResult listShortcuts(const CheckRunOptions& options, Listed& listed)
{
    return StreamShortcuts(options.folder, {}, [&](const StreamedShortcut& shortcut) {
        if (!shortcut.url())
            return true;
        const QString text = shortcut.url()->trimmed();
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || !IsWebScheme(url))
            return true;
        if (excluded(text, options.excludes)) {
            ++listed.excludedLinks;
            return true;
        }
        listed.shortcuts.push_back({shortcut.entry, text, {}, false});
        listed.addresses.insert(text, url);
        return true;
    });
}

QString cannotList(const ListingResult& listing)
{
    return QStringLiteral("cannot list the folder %1: %2")
        .arg(listing.path(), ReasonText(listing.error()));
}

// Rewrites a shortcut to a new address (where its link moved for good, or its archived copy);
// why it could not, or empty.
QString fixShortcut(const QString& folder, const Shortcut& shortcut, const QString& newUrl)
{
    const QByteArray path = EntryFilePath(folder, shortcut.listed);
    if (TypeOfEntry(path) != EntryType::File)
        return QStringLiteral("it is a link, not a file of its own");
    const Result<QByteArray> read = ReadRegularFile(path, kShortcutReadLimit);
    if (!read)
        return ReasonText(read.error());
    const std::optional<QByteArray> bytes = ShortcutWithUrl(*read, shortcut.url, newUrl);
    if (!bytes)
        return QStringLiteral("its address cannot be told apart from the rest of the file");
    const Result<> written = WriteFileSafely(path, *bytes);
    return written ? QString() : ReasonText(written.error());
}

// The address a shortcut is rewritten to: where its link moved for good, or the archived copy of
// a broken one; empty for none.
QString fixedAddress(const CheckRunOptions& options, const Shortcut& shortcut,
                     const CheckResult& result)
{
    if (options.fixMoved && fixable(result))
        return finalText(result);
    if (options.fixArchived && result.kind == CheckResult::Kind::Broken)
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
    for (Shortcut& shortcut : listed.shortcuts) {
        const QString address = fixedAddress(options, shortcut, results.value(shortcut.url));
        if (address.isEmpty())
            continue;
        const QString why = fixShortcut(options.folder, shortcut, address);
        if (!why.isEmpty()) {
            ++failures;
            warn(QStringLiteral("cannot fix %1: %2").arg(ReportedEntryPath(shortcut.listed), why));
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
int moveBroken(const CheckRunOptions& options, const Listed& listed,
               const QHash<QString, CheckResult>& results, const ResolvedTarget& target,
               const FolderHandle& existingFolder, const std::function<void(const QString&)>& warn)
{
    const QString& existing = target.existing;
    const QString missing = target.full.mid(existing.size() + (existing.endsWith(u'/') ? 0 : 1));
    const QByteArray below = missing.isEmpty() ? QByteArray() : QFile::encodeName(missing) + '/';
    int failures = 0;
    for (const Shortcut& shortcut : listed.shortcuts) {
        if (results.value(shortcut.url).kind != CheckResult::Kind::Broken || shortcut.fixed)
            continue;
        const Result<> moved =
            MoveFileIntoAt(EntryFilePath(options.folder, shortcut.listed), existingFolder,
                           below + EntryNameBytes(shortcut.listed));
        if (!moved) {
            ++failures;
            warn(QStringLiteral("cannot move %1: %2")
                     .arg(ReportedEntryPath(shortcut.listed), ReasonText(moved.error())));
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
        QStringList hosts;
    };
    QHash<QString, Site> sites;
    for (const Shortcut& shortcut : listed.shortcuts) {
        const CheckResult result = results.value(shortcut.url);
        if (result.kind != CheckResult::Kind::Works && result.kind != CheckResult::Kind::Moved)
            continue;
        const QUrl page =
            result.finalUrl.isValid() ? result.finalUrl : listed.addresses.value(shortcut.url);
        const QString host = IconHostOf(page.toString());
        if (host.isEmpty())
            continue;
        Site& site = sites[host];
        if (site.hosts.isEmpty())
            site = {page, {host}};
        const QString own = IconHostOf(shortcut.url);
        if (!own.isEmpty() && !site.hosts.contains(own))
            site.hosts << own;
    }
    int fresh = 0;
    int stored = 0;
    int without = 0;
    IconFetcher fetcher(options.iconFolder, options.check);
    const qint64 maxAge = qint64(options.maxAgeHours) * 3600;
    for (const Site& site : std::as_const(sites)) {
        if (std::all_of(site.hosts.begin(), site.hosts.end(), [&](const QString& host) {
                return IconIsFresh(options.iconFolder, host, maxAge, now);
            })) {
            ++fresh;
            continue;
        }
        fetcher.fetch(site.page, site.hosts, [&](bool got) { ++(got ? stored : without); });
    }
    if (fetcher.pending() > 0) {
        QEventLoop loop;
        QObject::connect(&fetcher, &IconFetcher::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }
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
    ArchiveLookup archive(options.archiveService, options.check);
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
    if (archive.pending() > 0) {
        QEventLoop loop;
        QObject::connect(&archive, &ArchiveLookup::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (unanswered > 0)
        warn(QStringLiteral("cannot use the archive %1: %2; %3 broken addresses are reported "
                            "without an archived copy")
                 .arg(options.archiveService.toString(), why)
                 .arg(unanswered));
    return copies;
}

} // namespace

QString SameAddressKey(const QString& url)
{
    const auto authority = AuthorityRange(url);
    if (!authority)
        return url;
    const auto [start, end] = *authority;
    const QString scheme = url.left(start - 3).toLower();
    QString place = url.mid(start, end - start);
    const qsizetype at = place.lastIndexOf(u'@');
    const QString user = place.left(at + 1); // user and password keep their letters
    QString host = place.mid(at + 1).toLower();
    const QString defaultPort = scheme == u"http"    ? QStringLiteral(":80")
                                : scheme == u"https" ? QStringLiteral(":443")
                                                     : QString();
    if (!defaultPort.isEmpty() && host.endsWith(defaultPort))
        host.chop(defaultPort.size());
    return scheme + QStringLiteral("://") + user + host + url.mid(end);
}

int ListDuplicates(const CheckRunOptions& options, const CheckRunOutput& output)
{
    Listed listed;
    const ListingResult listing = listShortcuts(options, listed);
    if (!listing) {
        if (output.warn)
            output.warn(cannotList(listing));
        return kCheckUnusable;
    }
    QHash<QString, std::vector<const Shortcut*>> groups;
    QStringList order; // each key at its first shortcut
    for (const Shortcut& shortcut : listed.shortcuts) {
        const QString key = SameAddressKey(shortcut.url);
        std::vector<const Shortcut*>& group = groups[key];
        if (group.empty())
            order << key;
        group.push_back(&shortcut);
    }
    int groupCount = 0;
    int shortcutCount = 0;
    for (const QString& key : std::as_const(order)) {
        const std::vector<const Shortcut*>& group = groups[key];
        if (group.size() < 2)
            continue;
        QByteArray out;
        if (options.json) {
            QJsonArray entries;
            for (const Shortcut* shortcut : group)
                entries.append(
                    QJsonObject{{QStringLiteral("entry"), ReportedEntryPath(shortcut->listed)},
                                {QStringLiteral("url"), shortcut->url}});
            out = QJsonDocument(QJsonObject{{QStringLiteral("address"), key},
                                            {QStringLiteral("entries"), entries}})
                      .toJson(QJsonDocument::Compact) +
                  '\n';
        } else {
            if (groupCount > 0)
                out += '\n';
            for (const Shortcut* shortcut : group)
                out += (reportField(ReportedEntryPath(shortcut->listed)) + u'\t' +
                        reportField(shortcut->url) + u'\n')
                           .toUtf8();
        }
        output.report->write(out);
        ++groupCount;
        shortcutCount += int(group.size());
    }
    if (output.summary)
        output.summary(QStringLiteral("%1 links: %2 addresses held by more than one shortcut (%3 "
                                      "shortcuts)")
                           .arg(listed.shortcuts.size())
                           .arg(groupCount)
                           .arg(shortcutCount));
    return kCheckAllWork;
}

std::optional<ResolvedTarget> ResolveTarget(const QString& path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype n = parts.size(); n >= 0; --n) {
        const QString head = u'/' + parts.mid(0, n).join(u'/');
        const QFileInfo info(head);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty()) {
            if (info.isSymLink())
                return std::nullopt; // a link that leads nowhere: where it leads may change
            continue;
        }
        const QString rest = parts.mid(n).join(u'/');
        return ResolvedTarget{canonical, rest.isEmpty() ? canonical
                                                        : QDir::cleanPath(canonical + u'/' + rest)};
    }
    return std::nullopt;
}

QString MoveTargetProblem(const QString& moveTo, const std::optional<ResolvedTarget>& target,
                          const QString& folder)
{
    const QString container = QFileInfo(folder).canonicalFilePath();
    if (container.isEmpty())
        return {}; // a folder that does not exist fails as such when it is listed
    if (!target)
        return QStringLiteral("--move-to %1 passes through a link that leads nowhere").arg(moveTo);
    if (isInside(target->full, container))
        return QStringLiteral("--move-to %1 lies inside %2: the moved shortcuts would still be "
                              "listed")
            .arg(moveTo, folder);
    const Result<unsigned long long> from = DeviceOf(QFile::encodeName(container));
    const Result<unsigned long long> to = DeviceOf(QFile::encodeName(target->existing));
    if (!from || !to)
        return QStringLiteral("cannot tell where --move-to %1 lies: %2")
            .arg(moveTo, ReasonText(from ? to.error() : from.error()));
    if (*from != *to)
        return QStringLiteral("--move-to %1 lies on another file system than %2: shortcuts are "
                              "moved, never copied, so choose a folder on the same one")
            .arg(moveTo, folder);
    return {};
}

int RunCheck(const CheckRunOptions& options, const CheckRunOutput& output)
{
    const auto warn = [&](const QString& message) {
        if (output.warn)
            output.warn(message);
    };
    const auto summary = [&](const QString& message) {
        if (output.summary)
            output.summary(message);
    };
    // Resolved once, and its deepest existing folder held open: what is checked here is where
    // the folders are made at the end, whatever links appear on the way meanwhile.
    std::optional<ResolvedTarget> moveTarget;
    FolderHandle moveRoot;
    if (!options.moveTo.isEmpty()) {
        moveTarget = ResolveTarget(options.moveTo);
        const QString problem = MoveTargetProblem(options.moveTo, moveTarget, options.folder);
        if (!problem.isEmpty()) {
            warn(problem);
            return kCheckUnusable;
        }
        Result<FolderHandle> opened = OpenFolder(QFile::encodeName(moveTarget->existing), true);
        if (!opened) {
            warn(QStringLiteral("cannot open %1: %2")
                     .arg(moveTarget->existing, ReasonText(opened.error())));
            return kCheckUnusable;
        }
        moveRoot = std::move(*opened);
    }

    Listed listed;
    const ListingResult listing = listShortcuts(options, listed);
    if (!listing) {
        warn(cannotList(listing));
        return kCheckUnusable;
    }

    const qint64 startedAt = QDateTime::currentSecsSinceEpoch();
    CheckCache kept;
    const QByteArray cachePath = QFile::encodeName(options.cachePath);
    // What this run lists, and what was checked within a month: the rest is forgotten, so
    // that the file of a long-used cache does not grow with every address it ever held.
    const CheckCache::Keep inUse = [&](const QString& url, qint64 checkedAt) {
        return listed.addresses.contains(url) || checkedAt >= startedAt - kCacheForgetsAfterSecs;
    };
    if (!options.cachePath.isEmpty()) {
        if (const Result<> loaded = kept.load(cachePath, startedAt, inUse); !loaded) {
            warn(QStringLiteral("cannot use the cache %1: %2")
                     .arg(options.cachePath, ReasonText(loaded.error())));
            return kCheckUnusable;
        }
    }
    const qint64 freshAfter = startedAt - qint64(options.maxAgeHours) * 3600;

    QHash<QString, CheckResult> results;
    int fromCache = 0;
    std::vector<QString> toCheck;
    for (auto it = listed.addresses.constBegin(); it != listed.addresses.constEnd(); ++it) {
        const std::optional<CachedResult> cached = kept.find(it.key());
        if (options.maxAgeHours > 0 && cached && cached->checkedAt >= freshAfter) {
            results.insert(it.key(), cached->result);
            ++fromCache;
        } else {
            toCheck.push_back(it.key());
        }
    }

    // Each answer is kept as it comes, so that an interrupted check resumes where it stopped;
    // a result without any answer waits until the run knows the network was there.
    int cacheError = 0;
    const auto saveCache = [&] {
        if (options.cachePath.isEmpty() || cacheError != 0)
            return;
        cacheError = kept.save(cachePath).error();
        if (cacheError != 0)
            warn(QStringLiteral("cannot write the cache %1: %2")
                     .arg(options.cachePath, ReasonText(cacheError)));
    };
    LinkChecker checker(options.check);
    int done = 0;
    int broken = 0;
    int answered = 0;
    for (const QString& text : toCheck) {
        checker.check(listed.addresses.value(text), [&, text](const CheckResult& result) {
            results.insert(text, result);
            ++done;
            broken += result.kind == CheckResult::Kind::Broken;
            if (result.answered) {
                ++answered;
                kept.insert(text, {QDateTime::currentSecsSinceEpoch(), result, {}});
            }
            if (output.progress)
                output.progress(done, int(toCheck.size()), broken);
            if (done % 500 == 0)
                saveCache();
        });
    }
    if (checker.pending() > 0) {
        QEventLoop loop;
        QObject::connect(&checker, &LinkChecker::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }

    if (!toCheck.empty() && answered == 0) {
        Tally tally;
        for (const QString& text : toCheck)
            tally.add(results[text]);
        warn(QStringLiteral("not one of %1 addresses got an answer%2: the network seems down, so "
                            "nothing was moved, fixed or kept as broken")
                 .arg(toCheck.size())
                 .arg(reasons(tally.brokenWhy)));
        return kCheckUnusable;
    }
    for (const QString& text : toCheck) {
        if (!results[text].answered)
            kept.insert(text, {QDateTime::currentSecsSinceEpoch(), results[text], {}});
    }
    if (options.archived || options.fixArchived) {
        const QHash<QString, QString> copies = lookUpArchive(options, results, kept, warn);
        for (Shortcut& shortcut : listed.shortcuts)
            shortcut.archived = copies.value(shortcut.url);
    }
    saveCache();

    int failures = 0;
    const int fixedCount = fixShortcuts(options, listed, results, failures, warn);

    // The report, in list order.
    Tally tally;
    int withCopy = 0;
    for (const Shortcut& shortcut : listed.shortcuts) {
        const CheckResult& result = results[shortcut.url];
        tally.add(result);
        withCopy += !shortcut.archived.isEmpty();
        output.report->write(options.json ? jsonLine(shortcut, result)
                                          : reportLine(shortcut, result, options));
    }

    const int brokenCount = tally.kinds.value(CheckResult::Kind::Broken);
    if (moveTarget && brokenCount > 0)
        failures += moveBroken(options, listed, results, *moveTarget, moveRoot, warn);

    if (!options.iconFolder.isEmpty())
        summary(fetchIcons(options, listed, results));

    summary(
        QStringLiteral("%1 links checked (%2 addresses, %3 from the cache, %4 excluded): %5 work, "
                       "%6 moved, %7 broken%8%9, %10 unverified%11%12")
            .arg(listed.shortcuts.size())
            .arg(listed.addresses.size())
            .arg(fromCache)
            .arg(listed.excludedLinks)
            .arg(tally.kinds.value(CheckResult::Kind::Works))
            .arg(tally.kinds.value(CheckResult::Kind::Moved))
            .arg(brokenCount)
            .arg(reasons(tally.brokenWhy))
            .arg(options.archived || options.fixArchived
                     ? QStringLiteral(", %1 with an archived copy").arg(withCopy)
                     : QString())
            .arg(tally.kinds.value(CheckResult::Kind::Unverified))
            .arg(reasons(tally.unverifiedWhy))
            .arg(options.fixMoved || options.fixArchived
                     ? QStringLiteral(", %1 fixed").arg(fixedCount)
                     : QString()));
    if (failures > 0 || cacheError != 0 || brokenCount > 0)
        return kCheckSomeBroken;
    return kCheckAllWork;
}

} // namespace zelm
