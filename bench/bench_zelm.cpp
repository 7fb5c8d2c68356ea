// Zelm's benchmark. The window, for generated favourites folders of 1,000, 10,000 and 30,000
// shortcuts (30 to a folder), each size in a process of its own:
//   - the search of the selection page against find(1) on the same tree,
//   - the Create command of the template page against the page builder alone, and both
//     against the least any reader must do (open each shortcut file, read its two lines).
// The tools, as whole processes in paired runs:
//   - zelm-page at 30,000, 100,000 and 300,000 shortcuts against the floor command
//     find DIR -name '*.url' -print0 | xargs -0 head -q -n2 >/dev/null, with the median of the
//     pairwise ratios and zelm-page's own peak memory;
//   - zelm-import of 30,000 bookmarks against creating the same 30,000 files in the same folders.

#include "BenchUtil.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/SiteIcon.h"
#include "platform/gui/Desktop.h"
#include "templates/TemplateFile.h"
#include "ui/MainWindow.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace zelm;

namespace {

class SilentDesktop final : public Desktop
{
public:
    QString BrowseForFolder(QWidget*, const QString&, const QString&, int) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return {}; }
    std::optional<QString> chooseSaveFile(QWidget*, const QString&) override { return {}; }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void warn(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    void openDocument(const QString&, std::function<void()>) override {}
};

struct Figures
{
    double searchMs, findMs, createMs, builderMs, floorMs, peakMiB;
};

struct ToolFigures
{
    double toolMs, floorMs, ratio, peakMiB;
};

// zelm-page and the floor command in turns, so that both meet the same state of the machine.
// zelm-page of count shortcuts with the template against the floor; with icons, the site's
// icon is kept in an icon folder of the run's own.
ToolFigures measurePage(int count, const QByteArray& templatePath = ZELM_SAMPLE_DIR "/Table.html",
                        bool icons = false)
{
    const int runs = 5;
    QTemporaryDir dir;
    const QString favorites = dir.path() + QStringLiteral("/Favorites");
    bench::makeFavourites(favorites, count, 30);
    const QString iconFolder = dir.path() + QStringLiteral("/icons");
    QDir().mkpath(iconFolder);
    if (icons) {
        QFile icon(iconFolder + u'/' + IconFileName(QStringLiteral("www.example.com"), 16));
        if (!icon.open(QIODevice::WriteOnly) || icon.write(NeutralIconPng()) <= 0)
            std::exit(1);
    }
    const QByteArray out = (dir.path() + QStringLiteral("/page.html")).toUtf8();
    const std::vector<QByteArray> page{ZELM_PAGE_EXE,       "--folder",   favorites.toUtf8(),
                                       "--template",        templatePath, "--icons",
                                       iconFolder.toUtf8(), "-o",         out};
    const std::vector<QByteArray> floor{"/bin/sh", "-c",
                                        "find '" + favorites.toUtf8() +
                                            "' -name '*.url' -print0 | xargs -0 head -q -n2"};
    bench::runChild(floor); // warms the caches
    bench::runChild(page);
    std::vector<double> tool, plain, ratios;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        const bench::ChildRun a = bench::runChild(page);
        const bench::ChildRun b = bench::runChild(floor);
        if (!a.ok || !b.ok)
            std::exit(1);
        tool.push_back(a.ms);
        plain.push_back(b.ms);
        ratios.push_back(a.ms / b.ms);
        peak = std::max(peak, a.peakMiB);
    }
    return {bench::median(tool), bench::median(plain), bench::median(ratios), peak};
}

// A bookmark export of count bookmarks, 30 to a folder, as the browsers write it.
QByteArray bookmarkExport(int count)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < count; ++i) {
        if (i % 30 == 0)
            html += (i ? "</DL><p>\n" : "") + QByteArray("<DT><H3>Folder ") +
                    QByteArray::number(i / 30) + "</H3>\n<DL><p>\n";
        html += "<DT><A HREF=\"https://www.example.com/page/" + QByteArray::number(i) + "\">Site " +
                QByteArray::number(i) + "</A>\n";
    }
    return html + "</DL><p>\n</DL><p>\n";
}

// The same bookmarks as a Chromium-family "Bookmarks" file.
QByteArray chromiumBookmarks(int count)
{
    QByteArray json = "{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"name\":\"Bar\","
                      "\"children\":[";
    for (int i = 0; i < count; i += 30) {
        json += (i ? "," : "") + QByteArray("{\"type\":\"folder\",\"name\":\"Folder ") +
                QByteArray::number(i / 30) + "\",\"children\":[";
        for (int j = i; j < i + 30 && j < count; ++j)
            json += (j > i ? "," : "") + QByteArray("{\"type\":\"url\",\"name\":\"Site ") +
                    QByteArray::number(j) + "\",\"url\":\"https://www.example.com/page/" +
                    QByteArray::number(j) + "\"}";
        json += "]}";
    }
    return json + "]}}}";
}

// And as a Firefox-family places.sqlite.
bool writePlaces(const QString& path, int count)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    QByteArray sql =
        "BEGIN; CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,"
        " parent INTEGER, position INTEGER, title TEXT, guid TEXT);"
        "INSERT INTO moz_bookmarks VALUES (1,2,NULL,0,0,'','root________'),"
        "(2,2,NULL,1,0,'toolbar','toolbar_____');";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 30 == 0)
            sql += "INSERT INTO moz_bookmarks VALUES (" + QByteArray::number(1000000 + i / 30) +
                   ",2,NULL,2," + QByteArray::number(i / 30) + ",'Folder " +
                   QByteArray::number(i / 30) + "','f" + n + "');";
        sql += "INSERT INTO moz_places VALUES (" + n + ",'https://www.example.com/page/" + n +
               "', NULL);INSERT INTO moz_bookmarks VALUES (" + QByteArray::number(10 + i) + ",1," +
               n + "," + QByteArray::number(1000000 + i / 30) + "," + QByteArray::number(i % 30) +
               ",'Site " + n + "','b" + n + "');";
    }
    sql += "COMMIT;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// zelm-import into an empty folder against writing the same files into the same folders.
ToolFigures measureImport(int count, const QString& kind)
{
    const int runs = 5;
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/") + kind;
    if (kind == u"places.sqlite") {
        if (!writePlaces(source, count))
            std::exit(1);
    } else {
        QFile file(source);
        const QByteArray bytes =
            kind == u"Bookmarks" ? chromiumBookmarks(count) : bookmarkExport(count);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
            std::exit(1);
    }
    std::vector<double> tool, plain, ratios;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        const QString into = dir.path() + QStringLiteral("/import%1").arg(i);
        QDir().mkpath(into);
        const bench::ChildRun a =
            bench::runChild({ZELM_IMPORT_EXE, source.toUtf8(), into.toUtf8()});
        // The floor: the files zelm-import wrote, written again as plainly as can be.
        const bench::FileTree tree = bench::readTree(into);
        QElapsedTimer timer;
        timer.start();
        const qint64 files =
            bench::writeTreePlainly(tree, dir.path() + QStringLiteral("/floor%1").arg(i));
        const double floorMs = timer.nsecsElapsed() / 1e6;
        if (!a.ok || files != count) {
            std::fprintf(stderr, "zelm-import of %s: %s, %lld files\n", qPrintable(kind),
                         a.ok ? "ran" : "failed", static_cast<long long>(files));
            std::exit(1);
        }
        tool.push_back(a.ms);
        plain.push_back(floorMs);
        ratios.push_back(a.ms / floorMs);
        peak = std::max(peak, a.peakMiB);
    }
    return {bench::median(tool), bench::median(plain), bench::median(ratios), peak};
}

QPushButton* button(MainWindow& window, const char* name)
{
    return qobject_cast<QPushButton*>(window.control(QString::fromLatin1(name)));
}

Figures measure(int count)
{
    const int runs = 5;
    QTemporaryDir dir;
    const QString favorites = dir.path() + QStringLiteral("/Favorites");
    const QStringList entries = bench::makeFavourites(favorites, count, 30);
    QDir().mkpath(dir.path() + QStringLiteral("/app/Sample"));
    QFile::copy(QStringLiteral(ZELM_SAMPLE_DIR "/Table.html"),
                dir.path() + QStringLiteral("/app/Sample/Table.html"));

    Figures f{};
    const QByteArray find = "find '" + favorites.toUtf8() + "' -name '*url' > /dev/null";
    if (std::system(find.constData()) != 0) // also warms the caches
        std::exit(1);
    f.findMs = bench::medianMs(runs, [&] {
        if (std::system(find.constData()) != 0)
            std::exit(1);
    });

    SilentDesktop desktop;
    MainWindow window(desktop,
                      AppFolders{dir.path() + "/app", dir.path() + "/preview", favorites, {}});
    window.show();
    qobject_cast<QLineEdit*>(window.control(QStringLiteral("txtFolder")))->setText(favorites);
    f.searchMs = bench::medianMs(runs, [&] { button(window, "cmdSearch")->click(); });
    button(window, "cmdAll")->click();
    button(window, "cmdAdd")->click();
    button(window, "cmdNext")->click();
    auto* templates = qobject_cast<QComboBox*>(window.control(QStringLiteral("cmbMain")));
    Q_EMIT templates->activated(0);
    // The builder alone gets what Create gets: the same template, entries and folder.
    const Result<TemplateParts> loaded =
        LoadTemplate(QByteArrayLiteral(ZELM_SAMPLE_DIR "/Table.html"));
    if (!loaded)
        std::exit(1);
    const TemplateParts& parts = *loaded;
    const ListedEntries listed = EntriesFor(entries);
    const auto buildAlone = [&] {
        FixedPageSource source;
        source.Title = parts.title;
        source.HeadPart = parts.body;
        source.EntryPattern = parts.main;
        source.FavouritesFolder = favorites;
        source.Entries = listed;
        FavouriteEntry entry;
        if (BuildLinkPage(source, {}, entry).count(QStringLiteral("<BR>")) != count)
            std::exit(1);
    };
    // In turns, so that both meet the same state of the machine.
    std::vector<double> create, builder;
    for (int i = 0; i < runs; ++i) {
        create.push_back(bench::medianMs(1, [&] {
            button(window, "cmdExe")->click();
            button(window, "cmdBack2")->click();
        }));
        builder.push_back(bench::medianMs(1, buildAlone));
    }
    f.createMs = bench::median(create);
    f.builderMs = bench::median(builder);
    if (window.state().PageText.count(QStringLiteral("<BR>")) != count)
        std::exit(1);

    bench::readTwoLinesFloor(favorites, entries);
    f.floorMs = bench::medianMs(runs, [&] { bench::readTwoLinesFloor(favorites, entries); });
    f.peakMiB = bench::peakMemoryMiB();
    return f;
}

void measureImports()
{
    for (const char* kind : {"bookmarks.html", "Bookmarks", "places.sqlite"}) {
        const ToolFigures import = measureImport(30000, QString::fromLatin1(kind));
        std::printf("%-11s %8d | %10.1f %9.1f %13.2f | %8.1f  (%s)\n", "zelm-import", 30000,
                    import.toolMs, import.floorMs, import.ratio, import.peakMiB, kind);
        std::fflush(stdout);
    }
}

} // namespace

// Time and memory to show the 30,000-entry page in a result box: PageView, or the stock
// QPlainTextEdit, each in a process of its own.
struct BoxFigures
{
    double ms;
    double addedMiB;
};

BoxFigures measureResultBox(bool stock)
{
    QTemporaryDir dir;
    const QString favorites = dir.path() + QStringLiteral("/Favorites");
    const QStringList entries = bench::makeFavourites(favorites, 30000, 30);
    const Result<TemplateParts> parts =
        LoadTemplate(QByteArrayLiteral(ZELM_SAMPLE_DIR "/Table.html"));
    if (!parts)
        std::exit(1);
    FixedPageSource source;
    source.Title = parts->title;
    source.HeadPart = parts->body;
    source.EntryPattern = parts->main;
    source.FavouritesFolder = favorites;
    source.Entries = EntriesFor(entries);
    FavouriteEntry entry;
    const QString page = BuildLinkPage(source, {}, entry);
    std::unique_ptr<QWidget> box;
    if (stock)
        box = std::make_unique<QPlainTextEdit>();
    else
        box = std::make_unique<PageView>();
    box->resize(520, 480);
    box->show();
    QCoreApplication::processEvents();
    const double before = bench::residentMiB();
    QElapsedTimer timer;
    timer.start();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(box.get()))
        edit->setPlainText(page);
    else
        static_cast<PageView*>(box.get())->setPlainText(page);
    box->repaint();
    QCoreApplication::processEvents();
    return {double(timer.nsecsElapsed()) / 1e6, bench::residentMiB() - before};
}

// Runs work in a child process and hands back what it measured.
template <typename T> bool inChild(int argc, char** argv, const std::function<T()>& work, T& out)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        QApplication app(argc, argv);
        const T figures = work();
        const bool sent = ::write(pipeFds[1], &figures, sizeof figures) == ssize_t(sizeof figures);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    const bool got = ::read(pipeFds[0], &out, sizeof out) == ssize_t(sizeof out);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--import") == 0) {
        // zelm-import's figures alone.
        QCoreApplication app(argc, argv);
        measureImports();
        return 0;
    }
    const int sizes[] = {1000, 10000, 30000};
    Figures figures[3]{};
    for (int i = 0; i < 3; ++i) {
        const int size = sizes[i];
        if (!inChild<Figures>(
                argc, argv, [size] { return measure(size); }, figures[i])) {
            std::fprintf(stderr, "the run for %d favourites failed\n", size);
            return 1;
        }
    }

    std::printf("The window\n");
    std::printf("%10s | %9s %8s %6s | %9s %9s %8s %7s %7s | %8s\n", "favourites", "search ms",
                "find ms", "ratio", "create ms", "build ms", "floor ms", "c/build", "b/floor",
                "peak MiB");
    for (int i = 0; i < 3; ++i) {
        const Figures& f = figures[i];
        std::printf("%10d | %9.1f %8.1f %6.2f | %9.1f %9.1f %8.1f %7.2f %7.2f | %8.1f\n", sizes[i],
                    f.searchMs, f.findMs, f.searchMs / f.findMs, f.createMs, f.builderMs, f.floorMs,
                    f.createMs / f.builderMs, f.builderMs / f.floorMs, f.peakMiB);
    }
    const auto growth = [&](double Figures::*value) {
        return (figures[2].*value / 30000) / (figures[0].*value / 1000);
    };
    std::printf("growth from 1,000 to 30,000, time per favourite (1.00 is linear): search %.2f, "
                "create %.2f, build %.2f, floor %.2f\n\n",
                growth(&Figures::searchMs), growth(&Figures::createMs), growth(&Figures::builderMs),
                growth(&Figures::floorMs));

    std::printf("\nThe result box, showing the 30,000-entry page (a process each, medians of 3)\n");
    std::printf("%-15s | %9s %10s\n", "box", "show ms", "added MiB");
    for (const bool stock : {false, true}) {
        std::vector<double> ms;
        std::vector<double> mib;
        for (int run = 0; run < 3; ++run) {
            BoxFigures f{};
            if (!inChild<BoxFigures>(
                    argc, argv, [stock] { return measureResultBox(stock); }, f))
                return 1;
            ms.push_back(f.ms);
            mib.push_back(f.addedMiB);
        }
        std::printf("%-15s | %9.1f %10.1f\n", stock ? "QPlainTextEdit" : "PageView",
                    bench::median(ms), bench::median(mib));
    }
    std::fflush(stdout);

    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return 0; // the window's figures alone
    std::printf("The tools (medians of 5 paired runs)\n");
    std::printf("%-11s %8s | %10s %9s %13s | %8s\n", "tool", "count", "tool ms", "floor ms",
                "median ratio", "peak MiB");
    const int pageSizes[] = {30000, 100000, 300000};
    ToolFigures pages[3]{};
    for (int i = 0; i < 3; ++i) {
        pages[i] = measurePage(pageSizes[i]);
        std::printf("%-11s %8d | %10.1f %9.1f %13.2f | %8.1f\n", "zelm-page", pageSizes[i],
                    pages[i].toolMs, pages[i].floorMs, pages[i].ratio, pages[i].peakMiB);
        std::fflush(stdout);
    }
    // Cards.html as shipped, and the same template without its icon.
    QTemporaryDir templates;
    const QByteArray withIcon = ZELM_SAMPLE_DIR "/Cards.html";
    const QByteArray withoutIcon =
        (templates.path() + QStringLiteral("/Cards-plain.html")).toUtf8();
    {
        QFile source(QString::fromUtf8(withIcon));
        QFile plain(QString::fromUtf8(withoutIcon));
        if (!source.open(QIODevice::ReadOnly) || !plain.open(QIODevice::WriteOnly))
            std::exit(1);
        QByteArray text = source.readAll();
        text.replace("<img class=\"icon\" src=\"#ICON#\" width=\"16\" height=\"16\" alt=\"\">", "");
        if (text.contains("#ICON#") || plain.write(text) != text.size())
            std::exit(1);
    }
    for (const auto& [label, path, icons] : {std::tuple{"Cards, no #ICON#", withoutIcon, false},
                                             std::tuple{"Cards, #ICON#", withIcon, true}}) {
        const ToolFigures f = measurePage(30000, path, icons);
        std::printf("%-11s %8d | %10.1f %9.1f %13.2f | %8.1f  (%s)\n", "zelm-page", 30000, f.toolMs,
                    f.floorMs, f.ratio, f.peakMiB, label);
        std::fflush(stdout);
    }
    measureImports();
    std::printf("zelm-page time per shortcut from 30,000 to 300,000 (1.00 is linear): %.2f\n",
                (pages[2].toolMs / 300000) / (pages[0].toolMs / 30000));
    return 0;
}
