// zelm-page: builds a link page from a favourites folder and a template without the window,
// by the same rules and code as the window's search, template choice, Create and save.

#include "cli/Tool.h"
#include "cli/ToolOutput.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/PageStream.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TreeWatch.h"
#include "templates/ColorChoice.h"
#include "templates/TemplateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

using namespace zelm;

namespace {

// The request the options make; a wrong one ends the tool.
PageRequest requestFrom(const QCommandLineParser& parser)
{
    // Every input of this tool is a named option, so a stray word is refused rather than ignored.
    if (!parser.positionalArguments().isEmpty())
        ExitWith(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(QStringLiteral("folder")))
        ExitWith(QStringLiteral("--folder DIR is required"));
    if (!parser.isSet(QStringLiteral("template")))
        ExitWith(QStringLiteral("--template FILE is required"));
    PageRequest request;
    // Without --colors the parser returns an empty string, so this one call serves both the given
    // and the missing option.
    const Result<ColorSet> colors = ParseColorList(parser.value(QStringLiteral("colors")));
    if (!colors)
        ExitWith(QStringLiteral("--colors: %1").arg(colors.reason()));
    request.colors = *colors;
    // Without --encoding the value is the default set in main's option table, so the lookup always
    // gets a name. A change to the accepted names must keep that default valid.
    const std::optional<PageEncoding> encoding =
        PageEncodingNamed(parser.value(QStringLiteral("encoding")));
    if (!encoding)
        ExitWith(QStringLiteral("unknown encoding \"%1\": use cp932 or utf-8")
                     .arg(parser.value(QStringLiteral("encoding"))));
    request.encoding = *encoding;
    request.favouritesFolder = parser.value(QStringLiteral("folder"));
    // The default folder is asked for here, and only when --icons is missing. An --icons given
    // with an empty value is passed on as empty.
    request.iconFolder = parser.isSet(QStringLiteral("icons"))
                             ? parser.value(QStringLiteral("icons"))
                             : SiteIconFolder();
    // Title and select are assigned only when their option is present, so otherwise the values a
    // new PageRequest starts with stand. An empty --title "" still counts as given.
    if (parser.isSet(QStringLiteral("title")))
        request.title = parser.value(QStringLiteral("title"));
    if (parser.isSet(QStringLiteral("select")))
        request.select = parser.value(QStringLiteral("select"));
    const QString templ = parser.value(QStringLiteral("template"));
    // The template is loaded once, into the request. With --watch each later page uses these same
    // parts, so an edit to the template file shows only after a restart.
    const Result<TemplateParts> parts = LoadPageTemplate(QFile::encodeName(templ));
    if (!parts)
        ExitWith(QStringLiteral("cannot read the template %1: %2")
                     .arg(templ, ReasonText(parts.failure())));
    request.parts = *parts;
    return request;
}

// Writes the page once; its status as the tool would end with it.
ToolOutput::Conclusion writePage(const PageRequest& request, const QString& output, bool quiet)
{
    // To -o, the page goes to a new file beside the target as it is built, and replaces the
    // target only once it is complete; standard output gets it only whole.
    ToolOutput out(output);
    // Each piece of the page goes through the lambda to out.write, whose result is handed back to
    // StreamLinkPage. The output is local to this call, so each round of --watch starts with a
    // fresh one.
    const ListingResult listing = StreamLinkPage(
        request, [&](QByteArrayView bytes) { return out.write(bytes); }, LeftOutWarning(quiet));
    // Must come after the streaming has ended: it takes the listing's result and yields the one
    // status and message for the whole run.
    return out.conclude(listing);
}

// Writes the page anew after each change to the favourites, until stopped.
int watchPage(const PageRequest& request, const QString& output, bool quiet)
{
    // Checked before FollowTree starts, so that a wrong call ends before any page is written. A
    // missing -o arrives here as an empty name.
    if (ToolOutput::namesStandardOutput(output))
        ExitWith(QStringLiteral("--watch writes the page again and again: it needs -o OUT"));
    // FollowTree calls the first function to write a page and the second to report. The request is
    // reused unchanged, so only the folder's content differs between rounds.
    return FollowTree(
        QFile::encodeName(request.favouritesFolder),
        [&] {
            const ToolOutput::Conclusion written = writePage(request, output, quiet);
            // A failed round is only reported. The lambda returns nothing, so its status does not
            // reach FollowTree and cannot end the watch, unlike the single run in main, where it
            // becomes the exit status.
            Warn(written.status == 0 ? QStringLiteral("wrote %1").arg(output) : written.message);
        },
        Warn);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-page");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a link page from the Internet shortcuts (.url files) under a folder, with a "
        "Zelm template,\nand writes it in code page 932 (Shift_JIS), exactly as the Zelm window "
        "saves it, or in UTF-8 on request."));
    // These names are looked up again as plain strings in requestFrom and below, so a renamed
    // option must be changed in both places. The compiler does not notice a mismatch.
    AddOptions(
        parser,
        {
            {"folder", "DIR", "The favourites folder to list."},
            {"template", "FILE", "The template file (.html)."},
            {"colors", "BACK,FONT,LINK,HOVER,VISITED",
             "Background, text, link, hover and visited-link colours as #RRGGBB, separated by "
             "commas; a colour left out stays empty."},
            {"title", "TEXT", "The page title instead of the template's."},
            {"select", "TEXT", "Keep only the shortcuts whose path holds this text (case counts)."},
            {"o,output", "OUT", "Where to write the page; standard output when not given or -."},
            {"q,quiet", nullptr, "Say nothing about shortcuts that cannot be read."},
            {"watch", nullptr,
             "After writing the page, watch the folder and write the page again after each "
             "change to its shortcuts or folders, until SIGTERM or SIGINT; needs -o."},
            {"icons", "DIR",
             "The folder of the sites' icons for #ICON# (zelm/icons in the cache, as zelm-check "
             "--icons fills it)."},
            {"encoding", "cp932|utf-8",
             "cp932 (the default, the window's) or utf-8, which keeps every character and each "
             "address as its shortcut holds it.",
             "cp932"},
        });
    ParseArguments(parser);
    // All options are checked and the template is loaded here, before the output is opened, so a
    // wrong option leaves an existing page as it was.
    const PageRequest request = requestFrom(parser);
    const QString output = parser.value(QStringLiteral("output"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    if (parser.isSet(QStringLiteral("watch")))
        return watchPage(request, output, quiet);
    // The message is shown only when the status is not 0, and the tool then ends with that same
    // status.
    if (const ToolOutput::Conclusion written = writePage(request, output, quiet);
        written.status != 0)
        ExitWith(written.message, written.status);
    return 0;
}
