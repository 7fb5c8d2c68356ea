// Zelm's benchmark: for generated favourites folders of 1,000, 10,000 and 30,000 shortcuts
// (30 to a folder) it times, in the same run,
//   - the search of the selection page against find(1) on the same tree,
//   - the Create command of the template page, and the page builder alone, against the least
//     any reader must do (open each shortcut file, read its two lines),
// and the peak memory of each size, each size in a process of its own.

#include "BenchUtil.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "platform/Desktop.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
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
    void openDocument(const QString&) override {}
};

struct Figures
{
    double searchMs, findMs, createMs, builderMs, toolMs, floorMs, peakMiB;
};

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
    MainWindow window(desktop, AppFolders{dir.path() + "/app", dir.path() + "/preview", favorites});
    window.show();
    qobject_cast<QLineEdit*>(window.control(QStringLiteral("txtFolder")))->setText(favorites);
    f.searchMs = bench::medianMs(runs, [&] { button(window, "cmdSearch")->click(); });
    button(window, "cmdAll")->click();
    button(window, "cmdAdd")->click();
    button(window, "cmdNext")->click();
    auto* templates = qobject_cast<QComboBox*>(window.control(QStringLiteral("cmbMain")));
    Q_EMIT templates->activated(0);
    f.createMs = bench::medianMs(runs, [&] {
        button(window, "cmdExe")->click();
        button(window, "cmdBack2")->click();
    });
    if (window.state().PageText.count(QStringLiteral("<BR>")) != count)
        std::exit(1);

    bench::readTwoLinesFloor(favorites, entries);
    f.floorMs = bench::medianMs(runs, [&] { bench::readTwoLinesFloor(favorites, entries); });
    f.builderMs = bench::medianMs(runs, [&] {
        FixedPageSource source;
        source.HeadPart = QStringLiteral("<body bgcolor=\"#BACK#\">");
        source.EntryPattern = QStringLiteral("<a href=\"#URL#\">#TITLE#</a> (#KIND#)\r\n");
        source.FavouritesFolder = favorites;
        source.Entries = entries;
        FavouriteEntry entry;
        if (BuildLinkPage(source, {}, entry).isEmpty())
            std::exit(1);
    });
    // zelm-page as a script would run it: a process of its own, listing, loading and writing.
    const QString out = dir.path() + QStringLiteral("/page.html");
    const QByteArray tool = "'" ZELM_PAGE_EXE "' --folder '" + favorites.toUtf8() +
                            "' --template '" ZELM_SAMPLE_DIR "/Table.html' -o '" + out.toUtf8() +
                            "'";
    f.toolMs = bench::medianMs(runs, [&] {
        if (std::system(tool.constData()) != 0)
            std::exit(1);
    });
    f.peakMiB = bench::peakMemoryMiB();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int sizes[] = {1000, 10000, 30000};
    Figures figures[3]{};
    for (int i = 0; i < 3; ++i) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            QApplication app(argc, argv);
            const Figures f = measure(sizes[i]);
            const bool sent = ::write(pipeFds[1], &f, sizeof f) == ssize_t(sizeof f);
            ::_exit(sent ? 0 : 1);
        }
        ::close(pipeFds[1]);
        const bool got =
            ::read(pipeFds[0], &figures[i], sizeof figures[i]) == ssize_t(sizeof figures[i]);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the run for %d favourites failed\n", sizes[i]);
            return 1;
        }
    }

    std::printf("%10s | %9s %8s %6s | %9s %9s %9s %8s %7s %7s %7s | %8s\n", "favourites",
                "search ms", "find ms", "ratio", "create ms", "build ms", "zelm-page", "floor ms",
                "ratio", "ratio", "ratio", "peak MiB");
    std::printf("%10s | %9s %8s %6s | %9s %9s %9s %8s %7s %7s %7s | %8s\n", "", "", "", "s/find",
                "", "", "ms", "", "c/floor", "b/floor", "p/floor", "");
    for (int i = 0; i < 3; ++i) {
        const Figures& f = figures[i];
        std::printf(
            "%10d | %9.1f %8.1f %6.2f | %9.1f %9.1f %9.1f %8.1f %7.2f %7.2f %7.2f | %8.1f\n",
            sizes[i], f.searchMs, f.findMs, f.searchMs / f.findMs, f.createMs, f.builderMs,
            f.toolMs, f.floorMs, f.createMs / f.floorMs, f.builderMs / f.floorMs,
            f.toolMs / f.floorMs, f.peakMiB);
    }
    const auto growth = [&](double Figures::*value) {
        return (figures[2].*value / 30000) / (figures[0].*value / 1000);
    };
    std::printf("growth from 1,000 to 30,000, time per favourite (1.00 is linear): search %.2f, "
                "create %.2f, build %.2f, zelm-page %.2f, floor %.2f\n",
                growth(&Figures::searchMs), growth(&Figures::createMs), growth(&Figures::builderMs),
                growth(&Figures::toolMs), growth(&Figures::floorMs));
    return 0;
}
