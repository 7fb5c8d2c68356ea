// Builds link pages from generated favourites folders and compares the builder's time with the
// time it takes only to open each shortcut file and read its two lines.

#include "BenchUtil.h"
#include "pagegen/LinkPageBuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace zelm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = 5;
    std::printf("%10s %12s %12s %8s %12s %10s\n", "favourites", "builder ms", "floor ms", "ratio",
                "ms/1000", "peak MiB");
    double firstPerEntry = 0;
    for (const int count : {1000, 10000, 30000}) {
        QTemporaryDir dir;
        // Thirty shortcuts to a folder: 1,000 of them fill 33 folders and put 10 in a 34th.
        const QStringList entries = bench::makeFavourites(dir.path(), count, 30);
        FixedPageSource source;
        source.Title = QStringLiteral("Bench");
        source.HeadPart = QStringLiteral("<body bgcolor=\"#BACK#\">");
        source.EntryPattern =
            QStringLiteral("<a href=\"#URL#\" style=\"color:#LINK#\">#TITLE#</a> (#KIND#)\r\n");
        source.FavouritesFolder = dir.path();
        source.Entries = entries;
        const ColorSet colors{"#FFFFFF", "#000000", "#0000FF", "#FF0000", "#800080"};

        bench::readTwoLinesFloor(dir.path(), entries); // warm the page cache
        const double floorMs =
            bench::medianMs(runs, [&] { bench::readTwoLinesFloor(dir.path(), entries); });
        qsizetype pageSize = 0;
        const double builderMs = bench::medianMs(runs, [&] {
            // A new copy and entry for each run, so that nothing a build changes in them reaches
            // the next. Copying is part of the measured time.
            FixedPageSource copy = source;
            FavouriteEntry entry;
            pageSize = BuildLinkPage(copy, colors, entry, [] {}).size();
        });
        // Milliseconds per 1,000 entries: 60 ms for 30,000 gives 2. A figure that stays level from
        // row to row means the time grows linearly.
        const double perThousand = builderMs / count * 1000;
        if (firstPerEntry == 0)
            firstPerEntry = perThousand;
        // The peak is the whole process's so far, so it never falls from one row to the next and
        // includes the smaller sizes before it.
        std::printf("%10d %12.1f %12.1f %8.2f %12.2f %10.1f\n", count, builderMs, floorMs,
                    builderMs / floorMs, perThousand, bench::peakMemoryMiB());
        if (pageSize == 0)
            return 1;
    }
    return 0;
}
