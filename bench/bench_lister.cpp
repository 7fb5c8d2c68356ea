// Lists generated trees of shortcut files, as the search of the selection page does, and
// compares the time with find(1) walking the same tree.

#include "BenchUtil.h"
#include "listing/FileLister.h"
#include "ui/CheckList.h"
#include "ui/ListTargets.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace zelm;

namespace {
// Stands in for the widget list and merely stores the items, so the lister's own time is measured
// without the cost of a widget.
class CollectingList final : public ListTarget
{
public:
    QStringList items;
    void Clear() override { items.clear(); }
    void AddItem(const QString& item) override { items.append(item); }
    void SetVisible(bool) override {}
};
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, which picks its platform then; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = 5;
    std::printf("%10s %8s %12s %14s %10s %8s %8s\n", "shortcuts", "folders", "lister ms",
                "+ check list ms", "find ms", "ratio", "ui ratio");
    for (const int count : {1000, 10000, 30000}) {
        QTemporaryDir dir;
        const int folders = 1000;
        // Files per folder: 1, 10 and 30 for the three sizes, so each tree has 1,000 folders. The
        // lower bound keeps the divisor above zero for counts under 1,000.
        bench::makeFavourites(dir.path(), count, qMax(1, count / folders));
        const QString root = dir.path();
        const QByteArray find = "find '" + root.toUtf8() + "' -name '*url' > /dev/null";

        if (std::system(find.constData()) != 0) // warm the caches
            return 1;
        const double findMs = bench::medianMs(runs, [&] {
            if (std::system(find.constData()) != 0)
                std::abort();
        });
        qsizetype listed = 0;
        // Each run fills a new list, so the count kept is that of the last run alone.
        const double listerMs = bench::medianMs(runs, [&] {
            CollectingList list;
            ListFiles(list, root, QStringLiteral("url"), RootLengthOf(root), {});
            listed = list.items.size();
        });
        // One widget serves all five runs, so the count check below passes only if each run
        // replaces the items of the one before.
        CheckList widget;
        const double uiMs = bench::medianMs(runs, [&] {
            CheckListTarget target(widget);
            ListFiles(target, root, QStringLiteral("url"), RootLengthOf(root),
                      [&](const QString& caption) { widget.setWindowTitle(caption); });
        });
        // An incomplete listing would look fast, so it ends the benchmark before its row is
        // printed.
        if (listed != count || widget.count() != count)
            return 1;
        std::printf("%10d %8d %12.1f %14.1f %10.1f %8.2f %8.2f\n", count, qMin(folders, count),
                    listerMs, uiMs, findMs, listerMs / findMs, uiMs / findMs);
    }
    return 0;
}
