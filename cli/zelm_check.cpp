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

// A line on standard error that redraws itself, for a person watching a terminal.
class Progress
{
public:
    // Descriptor 2 is standard error; when it is no terminal, as with a log or a pipe, update()
    // draws nothing and end() adds no newline.
    Progress() : m_shown(::isatty(2) == 1) { m_timer.start(); }
    ~Progress() { end(); }

    void update(int done, int total, int broken)
    {
        // At most about ten redraws a second, except that the last state, done == total, is drawn
        // however soon it comes, so the bar does not stop short.
        if (!m_shown || (m_timer.elapsed() - m_last < 100 && done != total))
            return;
        m_last = m_timer.elapsed();
        m_drawn = true;
        const int width = 30;
        // Whole-number division rounds down: 7 of 20 gives 30 * 7 / 20 = 10 of 30 cells. A total
        // of 0 shows a full bar instead of dividing by zero.
        const int filled = total > 0 ? width * done / total : width;
        // The average since the start, not the current speed: 50 links done after 2500 ms show as
        // 20/s. In the first millisecond there is no time to divide by, so it shows 0.
        const double rate = m_last > 0 ? done * 1000.0 / m_last : 0;
        std::fprintf(stderr, "\r[%s%s] %d/%d  broken %d  %.0f/s ",
                     QByteArray(filled, '=').constData(),
                     QByteArray(width - filled, ' ').constData(), done, total, broken, rate);
        std::fflush(stderr);
    }

    void end()
    {
        // Leaves the bar's line so that the next text starts on its own. m_drawn is cleared below,
        // so repeated calls, the destructor's among them, add no empty lines until the bar is
        // drawn again.
        if (m_shown && m_drawn)
            std::fprintf(stderr, "\n");
        m_drawn = false;
    }

private:
    bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_timer;
    // Far enough in the past for the first update() to pass the 100 ms test at once: 0 - (-1000)
    // is 1000.
    qint64 m_last = -1000;
};

// The run the options ask for; a wrong one ends the tool.
CheckRunOptions optionsFrom(const QCommandLineParser& parser)
{
    const auto given = [&](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char* name) { return parser.value(QLatin1String(name)); };
    CheckRunOptions options;
    options.folder = FolderArgument(parser);
    // The field's own default is the fallback, so an option not given leaves the value as
    // CheckRunOptions set it.
    options.check.jobs = PositiveOption(parser, QStringLiteral("jobs"), options.check.jobs);
    options.check.perHost =
        PositiveOption(parser, QStringLiteral("per-host"), options.check.perHost);
    // Given in seconds, kept in milliseconds: 20 becomes 20000. The default is divided first
    // because it passes through the same multiplication.
    options.check.timeoutMs =
        PositiveOption(parser, QStringLiteral("timeout"), options.check.timeoutMs / 1000) * 1000;
    if (given("user-agent")) {
        options.check.userAgent = value("user-agent").trimmed();
        // Blanks at the ends are gone before this test, so a text of blanks alone ends the tool
        // like an empty one.
        if (options.check.userAgent.isEmpty())
            ExitWith(QStringLiteral("--user-agent takes a text"));
    }
    if (given("accept")) {
        const Result<QSet<int>> statuses = ParseAcceptedStatuses(value("accept"));
        if (!statuses)
            ExitWith(statuses.reason());
        // The given statuses replace the set in limits rather than adding to it.
        options.check.limits.accepted = *statuses;
    }
    for (const QString& text : parser.values(QStringLiteral("header"))) {
        const Result<RequestHeader> parsed = ParseRequestHeader(text);
        if (!parsed)
            ExitWith(parsed.reason());
        options.check.headers.append(*parsed);
    }
    for (const QString& pattern : parser.values(QStringLiteral("exclude"))) {
        // Compiled before the run starts, so a wrong pattern ends the tool before anything is
        // checked.
        const QRegularExpression expression(pattern);
        if (!expression.isValid())
            ExitWith(QStringLiteral("--exclude \"%1\" is no regular expression: %2")
                         .arg(pattern, expression.errorString()));
        options.excludes.append(expression);
    }
    options.json = given("json");
    options.listMoved = given("moved");
    options.listUnverified = given("unverified");
    options.fixMoved = given("fix-moved");
    options.moveTo = value("move-to");
    options.cachePath = value("cache");
    // PositiveOption() refuses a given 0, so 0 here can only mean that --max-age was not given.
    options.maxAgeHours = PositiveOption(parser, QStringLiteral("max-age"), 0);
    if (given("icons"))
        options.iconFolder = SiteIconFolder();
    options.fixArchived = given("fix-archived");
    // Pointing a shortcut at a copy needs the lookup first, so --fix-archived switches it on;
    // fixArchived must be read before this line.
    options.archived = given("archived") || options.fixArchived;
    if (given("archive-url")) {
        const Result<QUrl> service = ParseArchiveService(value("archive-url"));
        if (!service)
            ExitWith(service.reason());
        options.archiveService = *service;
    }
    options.duplicates = given("duplicates");
    // Options that are each right may still not go together; this is asked last, when the fields
    // above are filled.
    if (const Result<> fit = CheckOptionsFit(options); !fit)
        ExitWith(fit.reason());
    return options;
}

// The options and the help, as --help shows them.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Checks the web address of every Internet shortcut under FOLDER and prints one line per\n"
        "broken link: its entry, its address and why (the HTTP status, or timeout, refused, dns,\n"
        "tls, redirects, error). A site that answers but keeps the page from programs (401, 403,\n"
        "407, 429, 451, 999) is unverified, never broken. Exit status 0 when no link is broken,\n"
        "1 when some are, 2 for a wrong option, an unusable input or a network that is down."));
    // The names must match those optionsFrom() and main() ask for. A null value makes a switch.
    // The numbers in brackets are text only: the defaults in force come from CheckRunOptions, so
    // change both together.
    AddOptions(
        parser,
        {
            {"jobs", "N", "Checks at once (16)."},
            {"per-host", "N", "Requests at once to one host (4)."},
            {"timeout", "SECONDS",
             "Seconds each request may take, its whole answer included (15)."},
            {"user-agent", "TEXT", "Send TEXT as the User-Agent instead of a browser's."},
            {"exclude", "REGEX", "Leave addresses that REGEX matches unchecked (repeatable)."},
            {"json", nullptr, "One JSON object per checked link instead."},
            {"moved", nullptr, "List the moved links too, with their new address."},
            {"unverified", nullptr, "List the unverified links too."},
            {"fix-moved", nullptr,
             "Rewrite each shortcut whose link moved for good (301, 308) to its new address."},
            {"move-to", "DIR",
             "Move each broken shortcut into DIR, under its path below FOLDER. DIR must lie "
             "outside FOLDER, on the same file system."},
            {"cache", "FILE", "Keep the results in FILE, for --max-age."},
            {"max-age", "HOURS",
             "Take results younger than HOURS from the cache instead of checking again."},
            {"icons", nullptr,
             "Also fetch the icon of each working link's site into zelm/icons in the cache, for "
             "#ICON#; once per --max-age."},
            {"accept", "CODES",
             "Count these HTTP statuses as working (a comma list, such as 403,999)."},
            {"header", "HEADER",
             "Send the header \"Name: value\" with every request (repeatable)."},
            {"q,quiet", nullptr,
             "No progress and no summary: the report and what went wrong alone."},
            {"duplicates", nullptr,
             "Check nothing: list the shortcuts that hold the same address, group by group."},
            {"archived", nullptr,
             "Look up the archived copy of each broken link in the Web archive."},
            {"fix-archived", nullptr,
             "Point each broken shortcut that has an archived copy at that copy (implies "
             "--archived)."},
            {"archive-url", "URL",
             "The availability service to ask instead of https://archive.org/wayback/available."},
        });
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The favourites folder to check."));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-check");
    KeepQtMessagesOffStandardError();

    QCommandLineParser parser;
    describe(parser);
    ParseArguments(parser);
    const CheckRunOptions options = optionsFrom(parser);

    QFile report;
    if (!report.open(stdout, QIODevice::WriteOnly))
        ExitWith(QStringLiteral("cannot write to standard output"), 1);
    Progress progress;
    CheckRunOutput output;
    output.report = &report;
    // The report's lines go out before any message, so that a terminal, which shows both
    // streams as they come, shows the summary after the last of them.
    output.warn = [&](const QString& message) {
        // The bar's line is ended first, or the message would be written behind it.
        progress.end();
        (void)report.flush();
        Warn(message);
    };
    // With --quiet neither summary nor progress is set, while warn stays, so what went wrong is
    // still told.
    if (!parser.isSet(QStringLiteral("quiet"))) {
        output.summary = output.warn;
        output.progress = [&](int done, int total, int broken) {
            progress.update(done, total, broken);
        };
    }
    const int status = RunCheckCommand(options, output);
    // The last lines may still sit in the buffer; if they cannot be written the tool ends with 1
    // whatever the run found, as the report is incomplete.
    if (!report.flush())
        ExitWith(QStringLiteral("cannot write to standard output"), 1);
    return status;
}
