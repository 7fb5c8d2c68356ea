// zelm-check: checks the web address of every shortcut under a folder and reports the broken
// ones, by the same listing and reading as the window's 検索 and 作成.

#include "cli/Tool.h"
#include "linkcheck/CheckRun.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <unistd.h>

using namespace zelm;

namespace {

int positiveOption(const QCommandLineParser& parser, const QCommandLineOption& option, int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value <= 0)
        ExitWith(QStringLiteral("--%1 takes a whole number above 0, got \"%2\"")
                     .arg(option.names().constLast(), parser.value(option)));
    return value;
}

// A line on standard error that redraws itself, for a person watching a terminal.
class Progress
{
public:
    Progress() : m_shown(::isatty(2) == 1) { m_timer.start(); }
    ~Progress() { end(); }

    void update(int done, int total, int broken)
    {
        if (!m_shown || (m_timer.elapsed() - m_last < 100 && done != total))
            return;
        m_last = m_timer.elapsed();
        m_drawn = true;
        const int width = 30;
        const int filled = total > 0 ? width * done / total : width;
        const double rate = m_last > 0 ? done * 1000.0 / m_last : 0;
        std::fprintf(stderr, "\r[%s%s] %d/%d  broken %d  %.0f/s ",
                     QByteArray(filled, '=').constData(),
                     QByteArray(width - filled, ' ').constData(), done, total, broken, rate);
        std::fflush(stderr);
    }

    void end()
    {
        if (m_shown && m_drawn)
            std::fprintf(stderr, "\n");
        m_drawn = false;
    }

private:
    bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_timer;
    qint64 m_last = -1000;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-check");
    KeepQtMessagesOffStandardError();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the web address of every Internet shortcut under FOLDER and prints one line per\n"
        "broken link: its entry, its address and why (the HTTP status, or timeout, refused, dns,\n"
        "tls, redirects, error). A site that answers but keeps the page from programs (401, 403,\n"
        "407, 429, 451, 999) is unverified, never broken. Exit status 0 when no link is broken,\n"
        "1 when some are, 2 for a wrong option, an unusable input or a network that is down."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Checks at once (16)."),
                                  QStringLiteral("N"));
    const QCommandLineOption perHost(QStringLiteral("per-host"),
                                     QStringLiteral("Requests at once to one host (4)."),
                                     QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds each request may take, its whole "
                                                    "answer included (15)."),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption userAgent(QStringLiteral("user-agent"),
                                       QStringLiteral("Send TEXT as the User-Agent instead of a "
                                                      "browser's."),
                                       QStringLiteral("TEXT"));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Leave addresses that REGEX matches "
                                                    "unchecked (repeatable)."),
                                     QStringLiteral("REGEX"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per checked link instead."));
    const QCommandLineOption moved(QStringLiteral("moved"),
                                   QStringLiteral("List the moved links too, with their new "
                                                  "address."));
    const QCommandLineOption unverified(QStringLiteral("unverified"),
                                        QStringLiteral("List the unverified links too."));
    const QCommandLineOption fixMoved(QStringLiteral("fix-moved"),
                                      QStringLiteral("Rewrite each shortcut whose link moved "
                                                     "for good (301, 308) to its new address."));
    const QCommandLineOption moveTo(QStringLiteral("move-to"),
                                    QStringLiteral("Move each broken shortcut into DIR, under its "
                                                   "path below FOLDER. DIR must lie outside "
                                                   "FOLDER, on the same file system."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption cache(QStringLiteral("cache"),
                                   QStringLiteral("Keep the results in FILE, for --max-age."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption maxAge(QStringLiteral("max-age"),
                                    QStringLiteral("Take results younger than HOURS from the "
                                                   "cache instead of checking again."),
                                    QStringLiteral("HOURS"));
    const QCommandLineOption icons(
        QStringLiteral("icons"),
        QStringLiteral("Also fetch the icon of each working link's site into zelm/icons in the "
                       "cache, for #ICON#; once per --max-age."));
    const QCommandLineOption accept(QStringLiteral("accept"),
                                    QStringLiteral("Count these HTTP statuses as working "
                                                   "(a comma list, such as 403,999)."),
                                    QStringLiteral("CODES"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("Send the header \"Name: value\" with every "
                                                   "request (repeatable)."),
                                    QStringLiteral("HEADER"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress and no summary: the report and "
                                                  "what went wrong alone."));
    const QCommandLineOption duplicates(QStringLiteral("duplicates"),
                                        QStringLiteral("Check nothing: list the shortcuts that "
                                                       "hold the same address, group by group."));
    const QCommandLineOption archived(QStringLiteral("archived"),
                                      QStringLiteral("Look up the archived copy of each broken "
                                                     "link in the Web archive."));
    const QCommandLineOption fixArchived(QStringLiteral("fix-archived"),
                                         QStringLiteral("Point each broken shortcut that has an "
                                                        "archived copy at that copy (implies "
                                                        "--archived)."));
    const QCommandLineOption archiveUrl(QStringLiteral("archive-url"),
                                        QStringLiteral("The availability service to ask instead "
                                                       "of https://archive.org/wayback/available."),
                                        QStringLiteral("URL"));
    parser.addOptions({jobs,       perHost,  timeout,    userAgent, exclude,     json,      moved,
                       unverified, fixMoved, moveTo,     cache,     maxAge,      icons,     accept,
                       header,     quiet,    duplicates, archived,  fixArchived, archiveUrl});
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The favourites folder to check."));
    ParseArguments(parser);

    CheckRunOptions options;
    options.folder = FolderArgument(parser);
    options.check.jobs = positiveOption(parser, jobs, options.check.jobs);
    options.check.perHost = positiveOption(parser, perHost, options.check.perHost);
    options.check.timeoutMs =
        positiveOption(parser, timeout, options.check.timeoutMs / 1000) * 1000;
    if (parser.isSet(userAgent)) {
        options.check.userAgent = parser.value(userAgent).trimmed();
        if (options.check.userAgent.isEmpty())
            ExitWith(QStringLiteral("--user-agent takes a text"));
    }
    if (parser.isSet(accept)) {
        const Result<QSet<int>> statuses = ParseAcceptedStatuses(parser.value(accept));
        if (!statuses)
            ExitWith(statuses.reason());
        options.check.limits.accepted = *statuses;
    }
    for (const QString& text : parser.values(header)) {
        const Result<RequestHeader> parsed = ParseRequestHeader(text);
        if (!parsed)
            ExitWith(parsed.reason());
        options.check.headers.append(*parsed);
    }
    for (const QString& pattern : parser.values(exclude)) {
        const QRegularExpression expression(pattern);
        if (!expression.isValid())
            ExitWith(QStringLiteral("--exclude \"%1\" is no regular expression: %2")
                         .arg(pattern, expression.errorString()));
        options.excludes.append(expression);
    }
    options.json = parser.isSet(json);
    options.listMoved = parser.isSet(moved);
    options.listUnverified = parser.isSet(unverified);
    options.fixMoved = parser.isSet(fixMoved);
    options.moveTo = parser.value(moveTo);
    options.cachePath = parser.value(cache);
    options.maxAgeHours = positiveOption(parser, maxAge, 0);
    if (parser.isSet(icons))
        options.iconFolder = SiteIconFolder();
    options.fixArchived = parser.isSet(fixArchived);
    options.archived = parser.isSet(archived) || options.fixArchived;
    if (parser.isSet(archiveUrl)) {
        if (!options.archived)
            ExitWith(QStringLiteral("--archive-url needs --archived or --fix-archived"));
        const Result<QUrl> service = ParseArchiveService(parser.value(archiveUrl));
        if (!service)
            ExitWith(service.reason());
        options.archiveService = *service;
    }
    // Without a cache --max-age is for the icons alone.
    if (parser.isSet(maxAge) && !parser.isSet(cache) && !parser.isSet(icons))
        ExitWith(QStringLiteral("--max-age needs --cache FILE or --icons"));

    QFile report;
    if (!report.open(stdout, QIODevice::WriteOnly))
        ExitWith(QStringLiteral("cannot write to standard output"), 1);
    Progress progress;
    CheckRunOutput output;
    output.report = &report;
    output.warn = [&](const QString& message) {
        progress.end();
        Warn(message);
    };
    if (!parser.isSet(quiet)) {
        output.summary = output.warn;
        output.progress = [&](int done, int total, int broken) {
            progress.update(done, total, broken);
        };
    }
    if (parser.isSet(duplicates) &&
        (parser.isSet(moveTo) || parser.isSet(fixMoved) || parser.isSet(icons) || options.archived))
        ExitWith(QStringLiteral("--duplicates checks nothing: it takes no --move-to, --fix-moved, "
                                "--icons, --archived or --fix-archived"));
    const int status =
        parser.isSet(duplicates) ? ListDuplicates(options, output) : RunCheck(options, output);
    if (!report.flush())
        ExitWith(QStringLiteral("cannot write to standard output"), 1);
    return status;
}
