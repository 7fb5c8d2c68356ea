#pragma once

// Shared pieces of the benchmarks: generated favourites folders, timing, the I/O floor.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace zelm::bench {

/** Writes count shortcut files into folders of perFolder files each; returns the entry paths. */
inline QStringList makeFavourites(const QString& root, int count, int perFolder)
{
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString folder =
            QStringLiteral("Folder%1").arg(i / perFolder, 4, 10, QLatin1Char('0'));
        if (i % perFolder == 0)
            QDir(root).mkpath(folder);
        const QString name = QStringLiteral("Site %1.url").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(root + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[InternetShortcut]\r\nURL=https://www.example.com/page/" +
                       QByteArray::number(i) + "\r\n");
        }
        entries << folder + QLatin1Char('\\') + name;
    }
    return entries;
}

/** Median wall time of runs calls, in milliseconds. */
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/** The least any reader must do: open each file, read up to its second line end, close it. */
inline qint64 readTwoLinesFloor(const QString& root, const QStringList& entries)
{
    qint64 bytes = 0;
    char buffer[4096];
    for (const QString& entry : entries) {
        QString path = root + QLatin1Char('/') + entry;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        int lineEnds = 0;
        ssize_t got = 0;
        while (lineEnds < 2 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            bytes += got;
            lineEnds += static_cast<int>(std::count(buffer, buffer + got, '\r'));
        }
        ::close(fd);
    }
    return bytes;
}

/** Peak resident memory of this process so far, in MiB. */
inline double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace zelm::bench
