// zelm-page: builds a link page from a favourites folder and a template without the window,
// by the same rules and code as the window's search, template choice, Create and save.

#include "cli/Tool.h"
#include "cli/ToolOutput.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/PageStream.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "templates/ColorChoice.h"
#include "templates/TemplateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace zelm;

namespace {

ColorSet parseColors(const QString& text)
{
    const QStringList values = text.split(u',');
    if (values.size() > int(kColorSlots.size()))
        ExitWith(QStringLiteral("--colors takes at most five colours, got %1").arg(values.size()));
    ColorSet colors;
    for (int i = 0; i < values.size(); ++i) {
        const QString value = values[i].trimmed();
        if (value.isEmpty())
            continue; // as in the window before that colour is picked
        const std::optional<QString> color = ParseColorString(value);
        if (!color)
            ExitWith(QStringLiteral("malformed colour \"%1\" for %2: use #RRGGBB")
                         .arg(value, QLatin1String(kColorSlots[i].tag)));
        colors.*kColorSlots[i].value = *color;
    }
    return colors;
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
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The favourites folder to list."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption templ(QStringLiteral("template"),
                                   QStringLiteral("The template file (.html)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption colors(
        QStringLiteral("colors"),
        QStringLiteral("Background, text, link, hover and visited-link colours as #RRGGBB, "
                       "separated by commas; a colour left out stays empty."),
        QStringLiteral("BACK,FONT,LINK,HOVER,VISITED"));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("The page title instead of the template's."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption select(
        QStringLiteral("select"),
        QStringLiteral("Keep only the shortcuts whose path holds this text (case counts)."),
        QStringLiteral("TEXT"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Where to write the page; standard output "
                                                   "when not given."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption quiet(
        QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
        QStringLiteral("Say nothing about shortcuts that cannot be read."));
    const QCommandLineOption icons(
        QStringLiteral("icons"),
        QStringLiteral("The folder of the sites' icons for #ICON# (zelm/icons in the cache, as "
                       "zelm-check --icons fills it)."),
        QStringLiteral("DIR"));
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("cp932 (the default, the window's) or utf-8, which keeps every character "
                       "and each address as its shortcut holds it."),
        QStringLiteral("cp932|utf-8"), QStringLiteral("cp932"));
    parser.addOptions({folder, templ, colors, title, select, output, quiet, icons, encoding});
    ParseArguments(parser);
    if (!parser.positionalArguments().isEmpty())
        ExitWith(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(folder))
        ExitWith(QStringLiteral("--folder DIR is required"));
    if (!parser.isSet(templ))
        ExitWith(QStringLiteral("--template FILE is required"));
    const ColorSet colorSet = parser.isSet(colors) ? parseColors(parser.value(colors)) : ColorSet{};
    const std::optional<PageEncoding> pageEncoding = PageEncodingNamed(parser.value(encoding));
    if (!pageEncoding)
        ExitWith(QStringLiteral("unknown encoding \"%1\": use cp932 or utf-8")
                     .arg(parser.value(encoding)));

    PageRequest request;
    request.favouritesFolder = parser.value(folder);
    request.colors = colorSet;
    request.encoding = *pageEncoding;
    request.iconFolder = parser.isSet(icons) ? parser.value(icons) : SiteIconFolder();
    if (parser.isSet(title))
        request.title = parser.value(title);
    if (parser.isSet(select))
        request.select = parser.value(select);
    const Result<TemplateParts> parts = LoadTemplate(QFile::encodeName(parser.value(templ)));
    if (!parts)
        ExitWith(QStringLiteral("cannot read the template %1: %2")
                     .arg(parser.value(templ), ReasonText(parts.error())));
    request.parts = *parts;
    // Without a pattern every entry would be a bare "<BR>": a wrong file, not a page.
    if (request.parts.main.isEmpty())
        ExitWith(QStringLiteral("the template %1 has no entry pattern between <!--start--> and "
                                "<!--end-->")
                     .arg(parser.value(templ)));

    const bool warn = !parser.isSet(quiet);
    const EntryFailed leftOut = [warn](const QString& entryPath, int reason) {
        if (warn)
            Warn(QStringLiteral("left out %1: %2").arg(entryPath, ReasonText(reason)));
    };
    const auto listingFailed = [](const ListingResult& listing) {
        ExitWith(QStringLiteral("cannot list the folder %1: %2")
                     .arg(listing.path(), ReasonText(listing.error())));
    };

    // To -o, the page goes to a new file beside the target as it is built, and replaces the
    // target only once it is complete; standard output gets it only whole.
    ToolOutput out(parser.value(output));
    const ListingResult listing = StreamLinkPage(
        request, [&](QByteArrayView bytes) { return out.write(bytes); }, leftOut);
    if (!listing.ok())
        listingFailed(listing);
    if (const Result<> written = out.finish(); !written)
        ExitWith(
            QStringLiteral("cannot write %1: %2").arg(out.name(), ReasonText(written.failure())),
            1);
    return 0;
}
