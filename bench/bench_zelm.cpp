// Zelm's benchmark.
// The tools, as whole processes, each run in turn with its floor commands (besides the times:
// the tool's peak memory, processor time and context switches, medians):
//   - zelm-page at 30,000, 300,000 and 1,000,000 shortcuts against the serial read floor
//     find DIR -name '*.url' -print0 | xargs -0 head -q -n2 and the same on three processes
//     (xargs -0 -P3 -n 2000), with the ratios pair by pair and zelm-page's own peak memory;
//     and Cards.html with and without #ICON#;
//   - with --deep, zelm-page at 30,000 and 300,000 shortcuts in a tree of three folder levels,
//     half its names in code page 932 bytes, against three and four reading processes, and
//     (as root, who may empty the page cache) at 300,000 from a cold cache against eight;
//   - zelm-import of 30,000 bookmarks from each kind of source against a program of its own that
//     writes the same files into the same folders, on one thread and on four;
//   - with --hostile alone, what the tools spend on inputs made to stall or bloat them: a title
//     of a million characters, ten thousand nested folders, a page of 100,000 sites with icons,
//     a cache of 2.5 million old addresses, a places.sqlite whose title is 300 MB a row.
// In process, a second table: the window, for generated favourites folders of 1,000, 10,000
// and 30,000 shortcuts (30 to a folder), each size in a process of its own:
//   - the search of the selection page against find(1) on the same tree,
//   - the Create command of the template page, from the click until the page is drawn, against
//     the page builder alone, and the builder against the least any reader must do (open each
//     shortcut file, read its two lines), one after another and on three threads;
//   - the result box showing the 30,000-entry page, Zelm's own against QPlainTextEdit.

#include "BenchUtil.h"
#include "Sources.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/SiteIcon.h"
#include "platform/gui/Desktop.h"
#include "templates/TemplateFile.h"
#include "ui/MainWindow.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace zelm;
using test::EntriesFor;
using test::FixedPageSource;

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
    void openDocument(const QString&, std::function<void(bool)>) override {}
};

struct Figures
{
    double searchMs, findMs, createMs, builderMs, floorMs, threeFloorMs, peakMiB;
};

// The least, the middle and the most of a figure over the runs.
struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// A tool against its floors, as whole processes in turns: times and the ratios pair by pair.
struct ToolFigures
{
    Spread tool;
    std::vector<Spread> floors, ratios; // one each per floor command
    double peakMiB = 0;
    Spread cpuMs, switches; // the tool's processor time and context switches
};

constexpr int kPairs = 7;

// Runs the tool and each floor in turn, kPairs times after one warm-up of each; before runs
// before every run of any of them, untimed (to empty a folder).
ToolFigures inTurns(const std::vector<QByteArray>& tool,
                    const std::vector<std::vector<QByteArray>>& floors,
                    const std::function<void()>& before = {})
{
    const auto run = [&](const std::vector<QByteArray>& command) {
        if (before)
            before();
        const bench::ChildRun r = bench::runChild(command);
        if (!r.ok) {
            std::fprintf(stderr, "%s failed\n", command.front().constData());
            std::exit(1);
        }
        return r;
    };
    // ZELM_BENCH_PRELOAD puts a library before the tool alone, as an allocator is tried.
    std::vector<QByteArray> timed = tool;
    const QByteArray preload = qgetenv("ZELM_BENCH_PRELOAD");
    if (!preload.isEmpty())
        timed.insert(timed.begin(), {"/usr/bin/env", "LD_PRELOAD=" + preload});
    run(timed);
    for (const auto& floor : floors)
        run(floor);
    std::vector<double> toolMs, cpuMs, switches;
    std::vector<std::vector<double>> floorMs(floors.size()), ratios(floors.size());
    ToolFigures figures;
    // Each pair in an order of its own, so that neither the tool nor a floor always runs on
    // what the one before left in the caches.
    std::mt19937 order(46);
    std::vector<size_t> turns(floors.size() + 1);
    std::iota(turns.begin(), turns.end(), 0);
    for (int i = 0; i < kPairs; ++i) {
        std::shuffle(turns.begin(), turns.end(), order);
        bench::ChildRun a;
        std::vector<bench::ChildRun> b(floors.size());
        for (const size_t turn : turns) {
            if (turn == 0)
                a = run(timed);
            else
                b[turn - 1] = run(floors[turn - 1]);
        }
        toolMs.push_back(a.ms);
        cpuMs.push_back(a.cpuMs);
        switches.push_back(a.switches);
        figures.peakMiB = std::max(figures.peakMiB, a.peakMiB);
        for (size_t f = 0; f < floors.size(); ++f) {
            floorMs[f].push_back(b[f].ms);
            ratios[f].push_back(a.ms / b[f].ms);
        }
    }
    figures.tool = spreadOf(toolMs);
    figures.cpuMs = spreadOf(cpuMs);
    figures.switches = spreadOf(switches);
    for (size_t f = 0; f < floors.size(); ++f) {
        figures.floors.push_back(spreadOf(floorMs[f]));
        figures.ratios.push_back(spreadOf(ratios[f]));
    }
    return figures;
}

// "median [min-max]"
QByteArray spreadText(const Spread& s, int decimals)
{
    return QByteArray::number(s.median, 'f', decimals) + " [" +
           QByteArray::number(s.min, 'f', decimals) + "-" +
           QByteArray::number(s.max, 'f', decimals) + "]";
}

// The readers' floor: n processes reading the first two lines of each shortcut.
std::vector<QByteArray> readers(const QString& favourites, int n)
{
    return {"/bin/sh", "-c",
            "find '" + favourites.toUtf8() + "' -name '*.url' -print0 | xargs -0 -P" +
                QByteArray::number(n) + " -n 2000 head -q -n2"};
}

// Removes a generated tree: names that are no UTF-8 are lost to QDir's removal, and rm takes
// them by their bytes.
void removeTree(const QString& root)
{
    const QByteArray remove = "rm -rf -- '" + root.toUtf8() + "'";
    if (std::system(remove.constData()) != 0)
        std::exit(1);
}

// zelm-page of count shortcuts with the template against the serial read floor and the read
// floor of three processes; with icons, the site's icon is kept in an icon folder of its own.
ToolFigures measurePage(int count, const QByteArray& templatePath = ZELM_SAMPLE_DIR "/Table.html",
                        bool icons = false)
{
    QTemporaryDir dir;
    const QString favourites = dir.path() + QStringLiteral("/Favorites");
    bench::makeFavourites(favourites, count, 30);
    const QString iconFolder = dir.path() + QStringLiteral("/icons");
    QDir().mkpath(iconFolder);
    if (icons) {
        QFile icon(iconFolder + u'/' + IconFileName(QStringLiteral("www.example.com"), 16));
        if (!icon.open(QIODevice::WriteOnly) || icon.write(NeutralIconPng()) <= 0)
            std::exit(1);
    }
    const QByteArray out = (dir.path() + QStringLiteral("/page.html")).toUtf8();
    const std::vector<QByteArray> page{ZELM_PAGE_EXE,       "--folder",   favourites.toUtf8(),
                                       "--template",        templatePath, "--icons",
                                       iconFolder.toUtf8(), "-o",         out};
    const std::vector<QByteArray> serial{"/bin/sh", "-c",
                                         "find '" + favourites.toUtf8() +
                                             "' -name '*.url' -print0 | xargs -0 head -q -n2"};
    return inTurns(page, {serial, readers(favourites, 3)});
}

// Empties the page cache, so that the next run reads from the disk; false where this user may not.
bool dropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

// zelm-page on the tree of makeDeepFavourites against reading processes, readerCounts[i] of them
// for floor i; before runs before each run.
ToolFigures measureDeepPage(int count, std::initializer_list<int> readerCounts,
                            const std::function<void()>& before = {})
{
    QTemporaryDir dir;
    const QString favourites = dir.path() + QStringLiteral("/Favorites");
    if (bench::makeDeepFavourites(favourites, count) != count)
        std::exit(1);
    const QByteArray out = (dir.path() + QStringLiteral("/page.html")).toUtf8();
    const std::vector<QByteArray> page{
        ZELM_PAGE_EXE, "--folder", favourites.toUtf8(), "--template", ZELM_SAMPLE_DIR "/Table.html",
        "-o",          out};
    std::vector<std::vector<QByteArray>> floors;
    for (const int n : readerCounts)
        floors.push_back(readers(favourites, n));
    const ToolFigures figures = inTurns(page, floors, before);
    removeTree(favourites);
    return figures;
}

// A bookmark export of count bookmarks, 30 to a folder, as the browsers write it.
QByteArray siteTitle(int i)
{
    return "Site " + QByteArray::number(i);
}

QByteArray bookmarkExport(int count, QByteArray (*titleOf)(int) = siteTitle)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < count; ++i) {
        if (i % 30 == 0)
            html += (i ? "</DL><p>\n" : "") + QByteArray("<DT><H3>Folder ") +
                    QByteArray::number(i / 30) + "</H3>\n<DL><p>\n";
        html += "<DT><A HREF=\"https://www.example.com/page/" + QByteArray::number(i) + "\">" +
                titleOf(i) + "</A>\n";
    }
    return html + "</DL><p>\n</DL><p>\n";
}

// The same bookmarks as a Chromium-family "Bookmarks" file.
QByteArray chromiumBookmarks(int count, QByteArray (*titleOf)(int) = siteTitle)
{
    QByteArray json = "{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"name\":\"Bar\","
                      "\"children\":[";
    for (int i = 0; i < count; i += 30) {
        json += (i ? "," : "") + QByteArray("{\"type\":\"folder\",\"name\":\"Folder ") +
                QByteArray::number(i / 30) + "\",\"children\":[";
        for (int j = i; j < i + 30 && j < count; ++j)
            json += (j > i ? "," : "") + QByteArray("{\"type\":\"url\",\"name\":\"") + titleOf(j) +
                    "\",\"url\":\"https://www.example.com/page/" + QByteArray::number(j) + "\"}";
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

// zelm-import into an empty folder against a program of its own writing the same files into
// the same folders (open, write, close, one flush), both as whole processes.
ToolFigures measureImport(int count, const QString& kind)
{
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
    // The files zelm-import writes, as the floor's manifest.
    const QString into = dir.path() + QStringLiteral("/import");
    const QString floorInto = dir.path() + QStringLiteral("/floor");
    if (!bench::runChild({ZELM_IMPORT_EXE, source.toUtf8(), into.toUtf8()}).ok)
        std::exit(1);
    const bench::FileTree tree = bench::readTree(into);
    if (qsizetype(tree.files.size()) != count)
        std::exit(1);
    QByteArray manifest;
    for (const auto& [relative, bytes] : tree.files) {
        for (const QByteArray& part : {relative, bytes}) {
            const quint32 size = quint32(part.size());
            manifest.append(reinterpret_cast<const char*>(&size), 4).append(part);
        }
    }
    const QString manifestPath = dir.path() + QStringLiteral("/manifest");
    QFile file(manifestPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(manifest) != manifest.size())
        std::exit(1);
    file.close();
    return inTurns(
        {ZELM_IMPORT_EXE, source.toUtf8(), into.toUtf8()},
        {{ZELM_WRITE_FLOOR_EXE, manifestPath.toUtf8(), floorInto.toUtf8()},
         {ZELM_WRITE_FLOOR_EXE, "-j", "4", manifestPath.toUtf8(), floorInto.toUtf8()},
         {ZELM_WRITE_FLOOR_EXE, "-j", "4", "--safe", manifestPath.toUtf8(), floorInto.toUtf8()}},
        [&] {
            QDir(into).removeRecursively();
            QDir(floorInto).removeRecursively();
        });
}

QPushButton* button(MainWindow& window, const char* name)
{
    return qobject_cast<QPushButton*>(window.control(QString::fromLatin1(name)));
}

Figures measure(int count)
{
    const int runs = 5;
    QTemporaryDir dir;
    const QString favourites = dir.path() + QStringLiteral("/Favorites");
    const QStringList entries = bench::makeFavourites(favourites, count, 30);
    QDir().mkpath(dir.path() + QStringLiteral("/app/Sample"));
    QFile::copy(QStringLiteral(ZELM_SAMPLE_DIR "/Table.html"),
                dir.path() + QStringLiteral("/app/Sample/Table.html"));

    Figures f{};
    const QByteArray find = "find '" + favourites.toUtf8() + "' -name '*url' > /dev/null";
    if (std::system(find.constData()) != 0) // also warms the caches
        std::exit(1);
    f.findMs = bench::medianMs(runs, [&] {
        if (std::system(find.constData()) != 0)
            std::exit(1);
    });

    SilentDesktop desktop;
    MainWindow window(desktop,
                      AppFolders{dir.path() + "/app", dir.path() + "/preview", favourites, {}});
    window.show();
    qobject_cast<QLineEdit*>(window.control(QStringLiteral("txtFolder")))->setText(favourites);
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
        source.FavouritesFolder = favourites;
        source.Entries = listed;
        FavouriteEntry entry;
        if (BuildLinkPage(source, {}, entry).count(QStringLiteral("<BR>")) != count)
            std::exit(1);
    };
    // In turns, so that both meet the same state of the machine.
    std::vector<double> create, builder;
    for (int i = 0; i < runs; ++i) {
        // From the click until the page is drawn: what is pending runs, then the window is
        // rendered once, the result box showing the page.
        create.push_back(bench::medianMs(1, [&] {
            button(window, "cmdExe")->click();
            QCoreApplication::processEvents();
            (void)window.grab();
        }));
        button(window, "cmdBack2")->click();
        builder.push_back(bench::medianMs(1, buildAlone));
    }
    f.createMs = bench::median(create);
    f.builderMs = bench::median(builder);
    if (window.state().PageText.count(QStringLiteral("<BR>")) != count)
        std::exit(1);

    bench::readTwoLinesFloor(favourites, entries);
    f.floorMs = bench::medianMs(runs, [&] { bench::readTwoLinesFloor(favourites, entries); });
    f.threeFloorMs =
        bench::medianMs(runs, [&] { bench::readTwoLinesFloorOnThree(favourites, entries); });
    f.peakMiB = bench::peakMemoryMiB();
    return f;
}

void printTool(const char* tool, int count, const ToolFigures& f, const char* label = "")
{
    QByteArray row = QByteArray(tool).leftJustified(12) +
                     QByteArray::number(count).rightJustified(8) + " | " +
                     spreadText(f.tool, 1).leftJustified(26);
    for (size_t i = 0; i < f.floors.size(); ++i)
        row += " | " + spreadText(f.floors[i], 1).leftJustified(26) + " " +
               spreadText(f.ratios[i], 2).leftJustified(18);
    std::printf("%s | %6.1f | %8.0f %8.0f %s\n", row.constData(), f.peakMiB, f.cpuMs.median,
                f.switches.median, label);
    std::fflush(stdout);
}

// The tree shapes zelm-page and zelm-export are measured on, each written by a function that
// returns the shortcuts it wrote.
struct TreeShape
{
    const char* label;
    qint64 (*make)(const QString& root, qint64 count);
    std::vector<int> sizes;
};

qint64 makeFlat(const QString& root, qint64 count)
{
    return bench::makeFavourites(root, int(count), 30).size();
}

const TreeShape kTrees[] = {
    {"flat, 30 a folder", makeFlat, {30000, 300000, 1000000}},
    {"deep, 10 a level", bench::makeDeepFavourites, {30000, 300000, 1000000}},
    {"as users keep them", bench::makeUserShapedFavourites, {30000, 300000, 1000000}},
    {"one folder", bench::makeOneFolder, {100000}},
};

// zelm-page and zelm-export on each tree and size, against three and four readers warm and,
// where this user may empty the page cache, the page against eight readers cold.
void measureTrees()
{
    std::printf("zelm-page and zelm-export on each tree against reading processes (whole "
                "processes, %d pairs in turns, each pair in its own order; median [min-max])\n"
                "%-20s | %-26s | %-26s %-18s | %-26s %-18s | %s | %8s %8s\n",
                kPairs, "tool, shortcuts", "tool ms", "three readers ms", "ratio",
                "four readers ms", "ratio", "peak MiB", "cpu ms", "switches");
    for (const TreeShape& shape : kTrees) {
        for (const int count : shape.sizes) {
            QTemporaryDir dir;
            const QString favourites = dir.path() + QStringLiteral("/Favorites");
            if (shape.make(favourites, count) != count)
                std::exit(1);
            const QByteArray out = (dir.path() + QStringLiteral("/out.html")).toUtf8();
            const std::vector<QByteArray> page{ZELM_PAGE_EXE,
                                               "--folder",
                                               favourites.toUtf8(),
                                               "--template",
                                               ZELM_SAMPLE_DIR "/Table.html",
                                               "-o",
                                               out};
            const std::vector<QByteArray> exported{ZELM_EXPORT_EXE, "-o", out, favourites.toUtf8()};
            const std::vector<std::vector<QByteArray>> floors{readers(favourites, 3),
                                                              readers(favourites, 4)};
            printTool("zelm-page", count, inTurns(page, floors), shape.label);
            printTool("zelm-export", count, inTurns(exported, floors), shape.label);
            if (count == 300000 && shape.make == bench::makeUserShapedFavourites) {
                if (dropCaches())
                    printTool("zelm-page", count,
                              inTurns(page, {readers(favourites, 8)}, [] { (void)dropCaches(); }),
                              "as users keep them, cold, against eight readers");
                else
                    std::printf("(the cold row is left out: only root may empty the page "
                                "cache)\n");
            }
            removeTree(favourites);
        }
    }
}

void measureImports()
{
    std::printf("\nzelm-import against a program that writes the same files (whole processes, "
                "%d pairs in turns, in the temporary folder%s)\n%-20s | %-26s | %-26s %-18s | "
                "%-26s %-18s | %-26s %-18s | %s | %8s %8s\n",
                kPairs, qEnvironmentVariableIsSet("TMPDIR") ? " TMPDIR names" : "",
                "tool, bookmarks", "tool ms", "writer ms", "ratio", "four writers ms", "ratio",
                "four crash-safe writers ms", "ratio", "peak MiB", "cpu ms", "switches");
    for (const char* kind : {"bookmarks.html", "Bookmarks", "places.sqlite"})
        printTool("zelm-import", 30000, measureImport(30000, QString::fromLatin1(kind)), kind);
}

// Writes bytes to path, or ends the benchmark.
void writeOrExit(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::exit(1);
}

void printHostile(const char* what, const std::vector<QByteArray>& command)
{
    bench::ChildRun worst;
    std::vector<double> ms;
    for (int run = 0; run < 3; ++run) {
        const bench::ChildRun r = bench::runChild(command);
        ms.push_back(r.ms);
        worst.peakMiB = std::max(worst.peakMiB, r.peakMiB);
    }
    std::printf("%-52s | %10.0f | %8.1f\n", what, bench::median(ms), worst.peakMiB);
    std::fflush(stdout);
}

void measureHostile()
{
    std::printf("\nInputs made to stall or bloat the tools (whole processes, medians of 3)\n"
                "%-52s | %10s | %8s\n",
                "input", "ms", "peak MiB");
    QTemporaryDir dir;
    const QString root = dir.path();

    // A bookmark whose title, and whose folder's, is a million characters.
    const QByteArray million(1000000, 'x');
    writeOrExit(root + "/long.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>" +
                                         million +
                                         "</H3>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">" +
                                         million + "</A>\n</DL><p>\n</DL><p>\n");
    printHostile(
        "zelm-import, titles of 1,000,000 characters",
        {ZELM_IMPORT_EXE, "--force", (root + "/long.html").toUtf8(), (root + "/long").toUtf8()});

    // Ten thousand folders, one inside the other, a shortcut in each: made relative to each
    // parent, as the whole path is longer than a path may be.
    {
        int fd = ::open(QFile::encodeName(root + "/deep").constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 && (::mkdir(QFile::encodeName(root + "/deep").constData(), 0755) != 0 ||
                       (fd = ::open(QFile::encodeName(root + "/deep").constData(),
                                    O_RDONLY | O_DIRECTORY)) < 0))
            std::exit(1);
        const QByteArray shortcut = "[InternetShortcut]\r\nURL=http://deep.example/\r\n";
        for (int i = 0; i < 10000; ++i) {
            if (::mkdirat(fd, "a", 0755) != 0)
                std::exit(1);
            const int next = ::openat(fd, "a", O_RDONLY | O_DIRECTORY);
            const int file = ::openat(next, "s.url", O_WRONLY | O_CREAT, 0644);
            if (next < 0 || file < 0 ||
                ::write(file, shortcut.constData(), size_t(shortcut.size())) !=
                    ssize_t(shortcut.size()))
                std::exit(1);
            ::close(file);
            ::close(fd);
            fd = next;
        }
        ::close(fd);
    }
    printHostile(
        "zelm-export, 10,000 nested folders",
        {ZELM_EXPORT_EXE, "-o", (root + "/deep.html").toUtf8(), (root + "/deep").toUtf8()});

    // A page of 100,000 sites, each with an icon of its own of 2 KiB.
    {
        const QString favourites = root + "/sites";
        const QString icons = root + "/icons";
        QDir().mkpath(icons);
        const QByteArray png = NeutralIconPng() + QByteArray(2048, '\0');
        for (int i = 0; i < 100000; ++i) {
            const QString host = QStringLiteral("site%1.example").arg(i);
            writeOrExit(favourites + QStringLiteral("/F%1/%2.url").arg(i / 30).arg(i),
                        "[InternetShortcut]\r\nURL=http://" + host.toLatin1() + "/\r\n");
            writeOrExit(icons + u'/' + IconFileName(host, 16), png);
        }
        printHostile("zelm-page, Cards.html, 100,000 sites with icons",
                     {ZELM_PAGE_EXE, "--folder", favourites.toUtf8(), "--template",
                      ZELM_SAMPLE_DIR "/Cards.html", "--icons", icons.toUtf8(), "-o",
                      (root + "/sites.html").toUtf8()});
    }

    // A check of one link with a cache of 2.5 million addresses no longer listed, checked two
    // months ago; the link leads to a port where nothing listens.
    {
        const qint64 old = QDateTime::currentSecsSinceEpoch() - 60 * 24 * 3600;
        QByteArray cache = "zelm-check cache 1\n";
        cache.reserve(2500000 * 64);
        for (int i = 0; i < 2500000; ++i)
            cache += "http://old" + QByteArray::number(i) + ".example/\t" +
                     QByteArray::number(old) + "\tworks\t200\t\t\t1\n";
        writeOrExit(root + "/links.cache", cache);
        writeOrExit(root + "/one/Link.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/\r\n");
        printHostile("zelm-check, one link, 2,500,000 old cache entries",
                     {ZELM_CHECK_EXE, "--cache", (root + "/links.cache").toUtf8(),
                      (root + "/one").toUtf8()});
    }

    // Titles alike in their first 600 bytes, past what a name keeps; then exports of 512 MiB,
    // of 195,000 such titles, and one title of 500 MB.
    {
        QByteArray (*const alikeTitle)(int) = [](int i) {
            return QString(200, QChar(0x3042)).toUtf8() + QByteArray::number(i);
        };
        for (const int count : {10000, 100000}) {
            writeOrExit(root + "/alike.html", bookmarkExport(count, alikeTitle));
            const QByteArray what =
                "zelm-import, " + QByteArray::number(count) + " titles alike up to the cut";
            printHostile(what.constData(),
                         {ZELM_IMPORT_EXE, "--force", (root + "/alike.html").toUtf8(),
                          (root + "/alike" + QString::number(count)).toUtf8()});
        }
        QByteArray (*const longTitle)(int) = [](int i) {
            return QByteArray::number(i) + ' ' + QString(880, QChar(0x3042)).toUtf8();
        };
        writeOrExit(root + "/big.html", bookmarkExport(195000, longTitle));
        printHostile("zelm-import, an export of 512 MiB",
                     {ZELM_IMPORT_EXE, (root + "/big.html").toUtf8(), (root + "/big").toUtf8()});
        QFile::remove(root + "/big.html");
        writeOrExit(root + "/Bookmarks", chromiumBookmarks(195000, longTitle));
        printHostile(
            "zelm-import, a Chromium Bookmarks file of 512 MiB",
            {ZELM_IMPORT_EXE, (root + "/Bookmarks").toUtf8(), (root + "/bigjson").toUtf8()});
        QFile::remove(root + "/Bookmarks");
        writeOrExit(root + "/huge.html", "<DL><p><DT><A HREF=\"http://a.example/\">" +
                                             QByteArray(500000000, 'x') + "</A>\n</DL><p>\n");
        printHostile("zelm-import, a title of 500 MB",
                     {ZELM_IMPORT_EXE, (root + "/huge.html").toUtf8(), (root + "/huge").toUtf8()});
        QFile::remove(root + "/huge.html");
    }

    // A places.sqlite whose title is a generated column of 300 MB.
    {
        const QByteArray store = (root + "/places.sqlite").toUtf8();
        sqlite3* db = nullptr;
        if (sqlite3_open(store.constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db,
                         "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT "
                         "GENERATED ALWAYS AS (hex(zeroblob(150000000))) VIRTUAL);"
                         "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk "
                         "INTEGER, parent INTEGER, position INTEGER, title TEXT, guid TEXT);"
                         "INSERT INTO moz_places (id, url) VALUES (1, 'http://a.example/');"
                         "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', "
                         "'root________'), (2, 2, NULL, 1, 0, 'menu', 'menu________'), (10, 1, "
                         "1, 2, 0, NULL, 'x1');",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            std::exit(1);
        sqlite3_close(db);
        printHostile("zelm-import, places.sqlite, a title of 300 MB",
                     {ZELM_IMPORT_EXE, store, (root + "/fromplaces").toUtf8()});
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
    const QString favourites = dir.path() + QStringLiteral("/Favorites");
    const QStringList entries = bench::makeFavourites(favourites, 30000, 30);
    const Result<TemplateParts> parts =
        LoadTemplate(QByteArrayLiteral(ZELM_SAMPLE_DIR "/Table.html"));
    if (!parts)
        std::exit(1);
    FixedPageSource source;
    source.Title = parts->title;
    source.HeadPart = parts->body;
    source.EntryPattern = parts->main;
    source.FavouritesFolder = favourites;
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
    bench::Spawner::start(); // while this process is small: see Spawner
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One choice at most; anything else is a mistake, not a wish for the whole half-hour run.
    const bool known =
        argc == 1 ||
        (argc == 2 && (qstrcmp(argv[1], "--tools") == 0 || qstrcmp(argv[1], "--window") == 0 ||
                       qstrcmp(argv[1], "--import") == 0 || qstrcmp(argv[1], "--hostile") == 0 ||
                       qstrcmp(argv[1], "--deep") == 0 || qstrcmp(argv[1], "--trees") == 0));
    if (!known) {
        std::fprintf(stderr,
                     "usage: bench_zelm [--tools | --window | --import | --hostile | --deep | "
                     "--trees]\n");
        return 2;
    }
    if (argc > 1 && qstrcmp(argv[1], "--deep") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("zelm-page on a three-level tree against reading processes (whole "
                    "processes, %d pairs in turns; median [min-max])\n%-20s | %-26s | %-26s "
                    "%-18s | %-26s %-18s | %s | %8s %8s\n",
                    kPairs, "tool, shortcuts", "tool ms", "three readers ms", "ratio",
                    "four readers ms", "ratio", "peak MiB", "cpu ms", "switches");
        for (const int count : {30000, 300000})
            printTool("zelm-page", count, measureDeepPage(count, {3, 4}));
        // From a cold cache, each run: only root may empty the page cache.
        std::printf("\nthe same from a cold cache, against eight reading processes\n");
        if (dropCaches())
            printTool("zelm-page", 300000, measureDeepPage(300000, {8}, [] { (void)dropCaches(); }),
                      "cold");
        else
            std::printf("(left out: only root may empty the page cache)\n");
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--trees") == 0) {
        QCoreApplication app(argc, argv);
        measureTrees();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--hostile") == 0) {
        QCoreApplication app(argc, argv);
        measureHostile();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--import") == 0) {
        // zelm-import's figures alone.
        QCoreApplication app(argc, argv);
        measureImports();
        return 0;
    }
    // Whole processes first: what a person running the tools waits for.
    if (!(argc > 1 && qstrcmp(argv[1], "--window") == 0)) {
        std::printf("zelm-page against the read floors (whole processes, %d pairs in turns; "
                    "median [min-max])\n%-20s | %-26s | %-26s %-18s | %-26s %-18s | %s | %8s "
                    "%8s\n",
                    kPairs, "tool, shortcuts", "tool ms", "serial floor ms", "ratio",
                    "three-reader floor ms", "ratio", "peak MiB", "cpu ms", "switches");
        std::vector<ToolFigures> pages;
        for (const int count : {30000, 300000, 1000000}) {
            pages.push_back(measurePage(count));
            printTool("zelm-page", count, pages.back());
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
            text.replace("<img class=\"icon\" src=\"#ICON#\" width=\"16\" height=\"16\" alt=\"\">",
                         "");
            if (text.contains("#ICON#") || plain.write(text) != text.size())
                std::exit(1);
        }
        printTool("zelm-page", 30000, measurePage(30000, withoutIcon, false), "Cards, no #ICON#");
        printTool("zelm-page", 30000, measurePage(30000, withIcon, true), "Cards, #ICON#");
        std::printf("zelm-page time per shortcut from 30,000 to 1,000,000 (1.00 is linear): "
                    "%.2f\n",
                    (pages[2].tool.median / 1000000) / (pages[0].tool.median / 30000));
        measureImports();
        if (argc > 1 && qstrcmp(argv[1], "--tools") == 0)
            return 0;
    }

    std::printf("\nIn-process figures (the window, and the result box)\n");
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
    std::printf("%10s | %9s %8s %6s | %9s %9s %8s %8s %7s %7s %7s | %8s\n", "favourites",
                "search ms", "find ms", "ratio", "create ms", "build ms", "floor ms", "floor3 ms",
                "c/build", "b/floor", "b/fl3", "peak MiB");
    for (int i = 0; i < 3; ++i) {
        const Figures& f = figures[i];
        std::printf(
            "%10d | %9.1f %8.1f %6.2f | %9.1f %9.1f %8.1f %8.1f %7.2f %7.2f %7.2f | %8.1f\n",
            sizes[i], f.searchMs, f.findMs, f.searchMs / f.findMs, f.createMs, f.builderMs,
            f.floorMs, f.threeFloorMs, f.createMs / f.builderMs, f.builderMs / f.floorMs,
            f.builderMs / f.threeFloorMs, f.peakMiB);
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

    return 0;
}
