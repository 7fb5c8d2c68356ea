// zelm-page: builds a link page from a favourites folder and a template without the window,
// by the same rules and code as the window's search, template choice, Create and save.

#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "platform/TextFile.h"
#include "templates/TemplateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

using namespace zelm;

namespace {

[[noreturn]] void fail(const QString& message, int status = 2)
{
    std::fprintf(stderr, "zelm-page: %s\n", qPrintable(message));
    std::exit(status);
}

class CollectingList final : public ListTarget
{
public:
    QStringList items;
    void Clear() override { items.clear(); }
    void AddItem(const QString& item) override { items.append(item); }
    void SetVisible(bool) override {}
};

ColorSet parseColors(const QString& text)
{
    const QStringList values = text.split(u',');
    if (values.size() > int(kColorSlots.size()))
        fail(QStringLiteral("--colors takes at most five colours, got %1").arg(values.size()));
    static const QRegularExpression color(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    ColorSet colors;
    for (int i = 0; i < values.size(); ++i) {
        const QString value = values[i].trimmed();
        if (value.isEmpty())
            continue; // as in the window before that colour is picked
        if (!color.match(value).hasMatch())
            fail(QStringLiteral("malformed colour \"%1\" for %2: use #RRGGBB")
                     .arg(value, QLatin1String(kColorSlots[i].tag)));
        colors.*kColorSlots[i].value = value.toUpper();
    }
    return colors;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelm-page"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELM_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a link page from the Internet shortcuts (.url files) under a folder, with a "
        "Zelm template,\nand writes it in code page 932 (Shift_JIS), exactly as the Zelm window "
        "saves it."));
    parser.addHelpOption();
    parser.addVersionOption();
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
    parser.addOptions({folder, templ, colors, title, select, output});
    if (!parser.parse(QCoreApplication::arguments()))
        fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        fail(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(folder))
        fail(QStringLiteral("--folder DIR is required"));
    if (!parser.isSet(templ))
        fail(QStringLiteral("--template FILE is required"));
    const ColorSet colorSet = parser.isSet(colors) ? parseColors(parser.value(colors)) : ColorSet{};

    const QString favourites = parser.value(folder);
    CollectingList list;
    const ListingResult listing =
        ListFiles(list, favourites, QStringLiteral("url"), RootLengthOf(favourites), {});
    if (!listing.ok)
        fail(
            QStringLiteral("cannot list the folder %1: %2").arg(listing.failedPath, listing.error));

    QString templateText;
    QString error;
    if (!ReadTemplateText(parser.value(templ), templateText, error))
        fail(QStringLiteral("cannot read the template %1: %2").arg(parser.value(templ), error));
    const TemplateParts parts = ParseTemplate(templateText);

    FixedPageSource source;
    source.Title = parser.isSet(title) ? parser.value(title) : parts.title;
    source.HeadPart = parts.body;
    source.EntryPattern = parts.main;
    source.FavouritesFolder = favourites;
    const QString wanted = parser.value(select);
    for (const QString& entry : list.items) {
        if (!parser.isSet(select) || entry.contains(wanted, Qt::CaseSensitive))
            source.Entries << entry;
    }
    FavouriteEntry entry;
    const QString page = BuildLinkPage(source, colorSet, entry);

    if (parser.isSet(output)) {
        const WriteResult written = WriteTextFile(parser.value(output), page);
        if (!written.ok)
            fail(QStringLiteral("cannot write %1: %2").arg(parser.value(output), written.error), 1);
        return 0;
    }
    QByteArray bytes = EncodeAnsi(page);
    bytes.append("\r\n");
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        fail(QStringLiteral("cannot write the page to standard output"), 1);
    return 0;
}
