// zelm-check: checks the web address of every shortcut under a folder and reports the broken
// ones, by the same listing and reading as the window's 検索 and 作成.

#include "cli/CheckCache.h"
#include "cli/LinkChecker.h"
#include "cli/Tool.h"
#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <unistd.h>

using namespace zelm;

namespace {

struct Shortcut
{
    QString entry;     // as the list shows it
    QByteArray native; // its bytes below the folder, where the entry does not spell them
    QString url;       // as the shortcut holds it
};

int positiveOption(const QCommandLineParser& parser, const QCommandLineOption& option, int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value <= 0)
        Fail(QStringLiteral("--%1 takes a whole number above 0, got \"%2\"")
                 .arg(option.names().constLast(), parser.value(option)));
    return value;
}

// The shortcut's path below the folder as the file system names it.
QByteArray relativeBytes(const Shortcut& shortcut)
{
    if (!shortcut.native.isEmpty())
        return shortcut.native;
    QString path = shortcut.entry;
    path.replace(u'\\', u'/');
    return QFile::encodeName(path);
}

// True when inner lies in outer or is outer; a missing outer holds nothing (its listing fails).
bool isInside(const QString& inner, const QString& outer)
{
    const QString container = QFileInfo(outer).canonicalFilePath();
    if (container.isEmpty())
        return false;
    const QFileInfo info(inner);
    const QString path =
        info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    return path == container || path.startsWith(container + u'/');
}

// A line on standard error that redraws itself, for a person watching a terminal.
class Progress
{
public:
    explicit Progress(int total) : m_total(total), m_shown(::isatty(2) == 1) { m_timer.start(); }

    void update(int done, int broken)
    {
        if (!m_shown || (m_timer.elapsed() - m_last < 100 && done != m_total))
            return;
        m_last = m_timer.elapsed();
        const int width = 30;
        const int filled = m_total > 0 ? width * done / m_total : width;
        const double rate = m_last > 0 ? done * 1000.0 / m_last : 0;
        std::fprintf(stderr, "\r[%s%s] %d/%d  broken %d  %.0f/s ",
                     QByteArray(filled, '=').constData(),
                     QByteArray(width - filled, ' ').constData(), done, m_total, broken, rate);
        std::fflush(stderr);
    }

    void end()
    {
        if (m_shown)
            std::fprintf(stderr, "\n");
    }

private:
    int m_total;
    bool m_shown;
    QElapsedTimer m_timer;
    qint64 m_last = -1000;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-check");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the web address of every Internet shortcut under FOLDER and prints one line per\n"
        "broken link: its entry, its address and why (the HTTP status, or timeout, refused, dns,\n"
        "tls, redirects, error). Exit status 0 when every link works, 1 when some are broken."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Checks at once (16)."),
                                  QStringLiteral("N"));
    const QCommandLineOption perHost(QStringLiteral("per-host"),
                                     QStringLiteral("Requests at once to one host (4)."),
                                     QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds to wait for each request (15)."),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per checked link instead."));
    const QCommandLineOption moved(QStringLiteral("moved"),
                                   QStringLiteral("List the moved links too, with their new "
                                                  "address."));
    const QCommandLineOption moveTo(QStringLiteral("move-to"),
                                    QStringLiteral("Move each broken shortcut into DIR, under its "
                                                   "path below FOLDER. DIR must lie outside "
                                                   "FOLDER."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption cache(QStringLiteral("cache"),
                                   QStringLiteral("Keep the results in FILE, for --max-age."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption maxAge(QStringLiteral("max-age"),
                                    QStringLiteral("Take results younger than HOURS from the "
                                                   "cache instead of checking again."),
                                    QStringLiteral("HOURS"));
    parser.addOptions({jobs, perHost, timeout, json, moved, moveTo, cache, maxAge});
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The favourites folder to check."));
    ParseArguments(parser);
    if (parser.positionalArguments().size() != 1)
        Fail(QStringLiteral("expected one FOLDER, got %1 arguments")
                 .arg(parser.positionalArguments().size()));
    const QString folder = parser.positionalArguments().first();

    CheckOptions options;
    options.jobs = positiveOption(parser, jobs, options.jobs);
    options.perHost = positiveOption(parser, perHost, options.perHost);
    options.timeoutMs = positiveOption(parser, timeout, options.timeoutMs / 1000) * 1000;
    const int maxAgeHours = positiveOption(parser, maxAge, 0);
    if (parser.isSet(maxAge) && !parser.isSet(cache))
        Fail(QStringLiteral("--max-age needs --cache FILE"));
    if (parser.isSet(moveTo) && isInside(parser.value(moveTo), folder))
        Fail(QStringLiteral("--move-to %1 lies inside %2: the moved shortcuts would still be "
                            "listed")
                 .arg(parser.value(moveTo), folder));

    ItemList list;
    const ListingResult listing = ListShortcuts(list, folder, RootLengthOf(folder), {});
    if (!listing.ok)
        Fail(QStringLiteral("cannot list the folder %1: %2")
                 .arg(listing.failedPath, ReasonText(listing.error)));

    // The address of each shortcut, read as the Create command reads it; each is checked once.
    std::vector<Shortcut> shortcuts;
    QMap<QString, QUrl> addresses;
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        FavouriteEntry entry;
        if (ReadEntryUrl(folder, list.items.at(i), entry, list.nativePaths.at(i)) !=
            UrlOutcome::Found)
            continue;
        const QString text = entry.EntryUrl.trimmed();
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
            continue;
        shortcuts.push_back({list.items.at(i), list.nativePaths.at(i), text});
        addresses.insert(text, url);
    }

    CheckCache kept;
    if (parser.isSet(cache)) {
        int error = 0;
        if (!kept.load(QFile::encodeName(parser.value(cache)), error))
            Fail(QStringLiteral("cannot read the cache %1: %2")
                     .arg(parser.value(cache), ReasonText(error)));
    }
    const qint64 freshAfter = QDateTime::currentSecsSinceEpoch() - qint64(maxAgeHours) * 3600;

    QHash<QString, CheckResult> results;
    int fromCache = 0;
    std::vector<QString> toCheck;
    for (auto it = addresses.constBegin(); it != addresses.constEnd(); ++it) {
        const std::optional<CachedResult> cached = kept.find(it.key());
        if (maxAgeHours > 0 && cached && cached->checkedAt >= freshAfter) {
            results.insert(it.key(), cached->result);
            ++fromCache;
        } else {
            toCheck.push_back(it.key());
        }
    }

    LinkChecker checker(options);
    Progress progress(int(toCheck.size()));
    int done = 0;
    int broken = 0;
    const auto saveCache = [&] {
        if (!parser.isSet(cache))
            return;
        if (const int error = kept.save(QFile::encodeName(parser.value(cache))))
            Warn(QStringLiteral("cannot write the cache %1: %2")
                     .arg(parser.value(cache), ReasonText(error)));
    };
    for (const QString& text : toCheck) {
        checker.check(addresses.value(text), [&, text](const CheckResult& result) {
            results.insert(text, result);
            kept.insert(text, {QDateTime::currentSecsSinceEpoch(), result});
            ++done;
            broken += result.kind == CheckResult::Kind::Broken;
            progress.update(done, broken);
            // Kept as it goes, so that an interrupted check resumes where it stopped.
            if (done % 500 == 0)
                saveCache();
        });
    }
    if (checker.pending() > 0) {
        QObject::connect(&checker, &LinkChecker::idle, &app, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    progress.end();
    saveCache();

    // The report, in list order.
    QMap<QString, int> kinds;
    int works = 0;
    int movedCount = 0;
    int brokenCount = 0;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write to standard output"), 1);
    for (const Shortcut& shortcut : shortcuts) {
        const CheckResult& result = results[shortcut.url];
        if (result.kind == CheckResult::Kind::Broken) {
            ++brokenCount;
            ++kinds[result.reason];
        } else if (result.kind == CheckResult::Kind::Moved) {
            ++movedCount;
        } else {
            ++works;
        }
        if (parser.isSet(json)) {
            const QJsonObject object{
                {QStringLiteral("entry"), shortcut.entry},
                {QStringLiteral("url"), shortcut.url},
                {QStringLiteral("final_url"), result.finalUrl.toString(QUrl::FullyEncoded)},
                {QStringLiteral("status"), result.status},
                {QStringLiteral("reason"), result.kind == CheckResult::Kind::Broken ? result.reason
                                           : result.kind == CheckResult::Kind::Moved
                                               ? QStringLiteral("moved")
                                               : QStringLiteral("ok")},
                {QStringLiteral("ms"), result.ms},
            };
            out.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        } else if (result.kind == CheckResult::Kind::Broken) {
            out.write(
                (shortcut.entry + u'\t' + shortcut.url + u'\t' + result.reason + u'\n').toUtf8());
        } else if (result.kind == CheckResult::Kind::Moved && parser.isSet(moved)) {
            out.write((shortcut.entry + u'\t' + shortcut.url + QStringLiteral("\tmoved\t") +
                       result.finalUrl.toString(QUrl::FullyEncoded) + u'\n')
                          .toUtf8());
        }
    }
    out.flush();

    int moveFailures = 0;
    if (parser.isSet(moveTo) && brokenCount > 0) {
        const QByteArray root = QFile::encodeName(parser.value(moveTo));
        int error = 0;
        if (!MakeFolderPath(root, error))
            Fail(QStringLiteral("cannot make %1: %2").arg(parser.value(moveTo), ReasonText(error)),
                 1);
        for (const Shortcut& shortcut : shortcuts) {
            if (results[shortcut.url].kind != CheckResult::Kind::Broken)
                continue;
            const QByteArray relative = relativeBytes(shortcut);
            const QByteArray from = QFile::encodeName(folder) + '/' + relative;
            if (const int moveError = MoveFileInto(from, root, relative)) {
                ++moveFailures;
                Warn(QStringLiteral("cannot move %1: %2")
                         .arg(shortcut.entry, ReasonText(moveError)));
            }
        }
    }

    QStringList why;
    for (auto it = kinds.constBegin(); it != kinds.constEnd(); ++it)
        why << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    Warn(QStringLiteral("%1 links checked (%2 addresses, %3 from the cache): %4 work, %5 moved, "
                        "%6 broken%7")
             .arg(shortcuts.size())
             .arg(addresses.size())
             .arg(fromCache)
             .arg(works)
             .arg(movedCount)
             .arg(brokenCount)
             .arg(why.isEmpty() ? QString() : QStringLiteral(" (") + why.join(u", ") + u')'));
    if (moveFailures > 0)
        return 1;
    return brokenCount > 0 ? 1 : 0;
}
