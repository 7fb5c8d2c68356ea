#pragma once

#include <cstdio>

// Shared pieces of the benchmarks: generated favourites folders, timing, the I/O floor.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

/** A shortcut of the given address, written at path; false when it could not be. */
inline bool writeShortcut(const QByteArray& path, const QByteArray& address)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bytes = "[InternetShortcut]\r\nURL=" + address + "\r\n";
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

/**
 * Writes count shortcuts in a tree shaped like a grown favourites folder: three folder levels,
 * ten folders at each, 30 shortcuts in each folder of the lowest level, every other name (of
 * folders and of files) in code page 932 bytes as a Windows archive leaves them, the addresses
 * spread over 1,000 hosts. Returns the shortcuts written.
 */
inline qint64 makeDeepFavourites(const QString& root, qint64 count)
{
    // "ニュース", "趣味", "仕事", "旅行" and "料理" in code page 932.
    static const QByteArray kJapanese[] = {"\x83\x6a\x83\x85\x81\x5b\x83\x58", "\x8e\xef\x96\xa1",
                                           "\x8e\x64\x8e\x96", "\x97\xb7\x8d\x73",
                                           "\x97\xbf\x97\x9d"};
    const auto name = [](qint64 i, const char* ascii) {
        return i % 2 == 0 ? QByteArray(ascii) + QByteArray::number(i)
                          : kJapanese[i % 5] + QByteArray::number(i);
    };
    const QByteArray base = QFile::encodeName(root);
    ::mkdir(base.constData(), 0755);
    qint64 written = 0;
    for (qint64 folder = 0; written < count; ++folder) {
        QByteArray path = base;
        for (const qint64 part : {folder / 100, (folder / 10) % 10, folder % 10}) {
            path += '/' + name(part, "Folder");
            ::mkdir(path.constData(), 0755);
        }
        for (int i = 0; i < 30 && written < count; ++i, ++written) {
            if (!writeShortcut(path + '/' + name(written, "Site ") + ".url",
                               "https://host" + QByteArray::number(written % 1000) +
                                   ".example.com/page/" + QByteArray::number(written)))
                return written;
        }
    }
    return written;
}

/**
 * Names and addresses as users keep them, from a fixed seed: two words and a number, six in
 * ten in code page 932 bytes (four in ten wholly Japanese); files of 60 to 120 bytes; the
 * addresses on 1,000 hosts, a few of them holding most.
 */
class UserShapes
{
public:
    QByteArray name(qint64 serial)
    {
        static const char* const kJapanese[] = {"\x93\x56\x8b\x43",
                                                "\x97\x5c\x95\xf1",
                                                "\x97\xbf\x97\x9d",
                                                "\x97\xb7\x8d\x73",
                                                "\x8e\xef\x96\xa1",
                                                "\x8e\x64\x8e\x96",
                                                "\x8e\xca\x90\x5e",
                                                "\x89\xb9\x8a\x79",
                                                "\x89\x66\x89\xe6",
                                                "\x90\x56\x95\xb7",
                                                "\x92\x6e\x90\x7d",
                                                "\x8e\xab\x8f\x91",
                                                "\x94\x83\x95\xa8",
                                                "\x8b\xe2\x8d\x73",
                                                "\x8a\x77\x8d\x5a",
                                                "\x95\x61\x89\x40",
                                                "\x83\x6a\x83\x85\x81\x5b\x83\x58",
                                                "\x83\x75\x83\x8d\x83\x4f",
                                                "\x83\x51\x81\x5b\x83\x80",
                                                "\x83\x5c\x83\x74\x83\x67",
                                                "\x83\x56\x83\x87\x83\x62\x83\x76",
                                                "\x83\x8c\x83\x56\x83\x73",
                                                "\x95\x5c\x8c\x76\x8e\x5a",
                                                "\x94\x5c\x97\xcd"}; // 天気 … 能力
        static const char* const kAscii[] = {"Blog",  "News",    "Shop",  "Tech",  "Travel",
                                             "Music", "Photo",   "Games", "Maps",  "Bank",
                                             "Daily", "Weather", "Notes", "Tools", "Recipes"};
        const auto japanese = [&] { return QByteArray(kJapanese[next() % std::size(kJapanese)]); };
        const auto ascii = [&] { return QByteArray(kAscii[next() % std::size(kAscii)]); };
        const unsigned kind = next() % 10;
        const QByteArray first = kind < 6 ? japanese() : ascii();
        const QByteArray second = kind < 4 ? japanese() : ascii();
        return first + ' ' + second + ' ' + QByteArray::number(serial);
    }

    QByteArray address(qint64 serial)
    {
        // A host's rank by a cube of a uniform draw: the first few hosts hold most links.
        const double u = double(next() % 1000000) / 1000000.0;
        const int host = int(1000 * u * u * u);
        QByteArray address =
            "https://site" + QByteArray::number(host) + ".example.jp/" + QByteArray::number(serial);
        // The file is 26 bytes more than its address; pad the path to 60 to 120 in all.
        const int total = 60 + int(next() % 61);
        while (address.size() + 26 < total)
            address += address.size() % 9 == 0 ? '/' : char('a' + next() % 26);
        return address;
    }

private:
    unsigned next() { return m_state = m_state * 1103515245u + 12345u, m_state >> 8; }
    unsigned m_state = 46;
};

/**
 * Writes count shortcuts in a tree shaped as users keep theirs: below the root as many folders
 * as it takes, each holding three levels of 22 to 33 entries (folders, then folders, then
 * shortcuts), names and addresses by UserShapes. Returns the shortcuts written.
 */
inline qint64 makeUserShapedFavourites(const QString& root, qint64 count)
{
    UserShapes shapes;
    unsigned draw = 7;
    const auto entries = [&draw] { return 22 + int((draw = draw * 69069u + 1u) >> 16) % 12; };
    const QByteArray base = QFile::encodeName(root);
    ::mkdir(base.constData(), 0755);
    qint64 written = 0;
    qint64 folders = 0;
    while (written < count) {
        const QByteArray top = base + '/' + shapes.name(folders++);
        ::mkdir(top.constData(), 0755);
        for (int a = entries(); a > 0 && written < count; --a) {
            const QByteArray middle = top + '/' + shapes.name(folders++);
            ::mkdir(middle.constData(), 0755);
            for (int b = entries(); b > 0 && written < count; --b) {
                const QByteArray leaf = middle + '/' + shapes.name(folders++);
                ::mkdir(leaf.constData(), 0755);
                for (int c = entries(); c > 0 && written < count; --c, ++written) {
                    if (!writeShortcut(leaf + '/' + shapes.name(written) + ".url",
                                       shapes.address(written)))
                        return written;
                }
            }
        }
    }
    return written;
}

/** Writes count shortcuts into the one folder root, names and addresses by UserShapes. */
inline qint64 makeOneFolder(const QString& root, qint64 count)
{
    UserShapes shapes;
    const QByteArray base = QFile::encodeName(root);
    ::mkdir(base.constData(), 0755);
    for (qint64 i = 0; i < count; ++i) {
        if (!writeShortcut(base + '/' + shapes.name(i) + ".url", shapes.address(i)))
            return i;
    }
    return count;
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

/** The least one reader must do for an entry: open it, read up to its second line end, close. */
inline qint64 readTwoLines(const QString& root, const QString& entry)
{
    QString path = root + QLatin1Char('/') + entry;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    qint64 bytes = 0;
    char buffer[4096];
    int lineEnds = 0;
    ssize_t got = 0;
    while (lineEnds < 2 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes += got;
        lineEnds += static_cast<int>(std::count(buffer, buffer + got, '\r'));
    }
    ::close(fd);
    return bytes;
}

/** The least any reader must do: each entry read so, one after another. */
inline qint64 readTwoLinesFloor(const QString& root, const QStringList& entries)
{
    qint64 bytes = 0;
    for (const QString& entry : entries)
        bytes += readTwoLines(root, entry);
    return bytes;
}

/**
 * The same on three threads that take the entries 2,000 at a time, as three reading processes
 * fed by xargs -P3 -n 2000 would.
 */
inline qint64 readTwoLinesFloorOnThree(const QString& root, const QStringList& entries)
{
    constexpr qsizetype kChunk = 2000;
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> bytes{0};
    const auto reader = [&] {
        for (qsizetype from; (from = next.fetch_add(kChunk)) < entries.size();) {
            qint64 read = 0;
            for (qsizetype i = from; i < std::min(from + kChunk, entries.size()); ++i)
                read += readTwoLines(root, entries[i]);
            bytes += read;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(reader);
    for (std::thread& thread : threads)
        thread.join();
    return bytes;
}

/** The files under a folder as paths below it and their bytes, to write them again. */
struct FileTree
{
    std::vector<std::pair<QByteArray, QByteArray>> files;
};

inline FileTree readTree(const QString& from)
{
    FileTree tree;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            tree.files.emplace_back(QFile::encodeName(path.mid(from.size())), file.readAll());
    }
    return tree;
}

/**
 * Writes the tree under to as plainly as can be: each folder made once, each file created,
 * written and closed, and one flush of the file system at the end. Returns the files written.
 */
inline qint64 writeTreePlainly(const FileTree& tree, const QString& to)
{
    const QByteArray root = QFile::encodeName(to);
    ::mkdir(root.constData(), 0755);
    qint64 files = 0;
    QByteArray madeFolder;
    for (const auto& [relative, bytes] : tree.files) {
        const QByteArray target = root + relative;
        const QByteArray folder = target.left(target.lastIndexOf('/'));
        if (folder != madeFolder) {
            // The folders on the way, for trees deeper than one level.
            for (qsizetype at = root.size() + 1; at <= folder.size(); ++at) {
                if (at == folder.size() || folder[at] == '/')
                    ::mkdir(folder.left(at).constData(), 0755);
            }
            madeFolder = folder;
        }
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size())
            ++files;
        ::close(fd);
    }
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    ::syncfs(fd);
    ::close(fd);
    return files;
}

/** How a child process ran: wall time, processor time, context switches, peak memory. */
struct ChildRun
{
    double ms = 0;
    double cpuMs = 0;    // user and system, of all its threads and its children
    double switches = 0; // context switches, voluntary and not
    double peakMiB = 0;
    bool ok = false;
};

/**
 * Starts and reaps the measured programs from a process of its own, made before the benchmark
 * grows: Linux counts a process's peak memory from the one it was forked from, so a child of
 * the benchmark, which holds a tree of a million paths, would report the benchmark's size as
 * its own. Call start() first thing in main.
 */
class Spawner
{
public:
    static void start() { instance(); }

    static ChildRun run(const std::vector<QByteArray>& arguments)
    {
        Spawner& self = instance();
        QByteArray request;
        for (const QByteArray& argument : arguments)
            request += argument + '\0';
        const quint32 length = quint32(request.size());
        ChildRun run;
        if (!writeAll(self.m_requests, &length, sizeof length) ||
            !writeAll(self.m_requests, request.constData(), request.size()) ||
            !readAll(self.m_answers, &run, sizeof run)) {
            std::fprintf(stderr, "bench: the spawner is gone\n");
            std::exit(1);
        }
        return run;
    }

private:
    Spawner()
    {
        int requests[2], answers[2];
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
            std::exit(1);
        if (::fork() == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }

    static Spawner& instance()
    {
        static Spawner spawner;
        return spawner;
    }

    static bool writeAll(int fd, const void* data, qsizetype size)
    {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t put = ::write(fd, at, size_t(size));
            if (put <= 0)
                return false;
            at += put;
            size -= put;
        }
        return true;
    }

    static bool readAll(int fd, void* data, qsizetype size)
    {
        char* at = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = ::read(fd, at, size_t(size));
            if (got <= 0)
                return false;
            at += got;
            size -= got;
        }
        return true;
    }

    // Runs each program asked for to its end, output to /dev/null, measuring the child alone.
    static void serve(int requests, int answers)
    {
        quint32 length = 0;
        while (readAll(requests, &length, sizeof length)) {
            std::vector<char> request(length);
            if (!readAll(requests, request.data(), length))
                return;
            std::vector<char*> argv;
            for (quint32 at = 0; at < length; at += quint32(std::strlen(&request[at])) + 1)
                argv.push_back(&request[at]);
            argv.push_back(nullptr);
            QElapsedTimer timer;
            timer.start();
            const pid_t child = ::fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            int status = 0;
            rusage usage{};
            ::wait4(child, &status, 0, &usage);
            ChildRun run;
            run.ms = double(timer.nsecsElapsed()) / 1e6;
            run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            run.switches = double(usage.ru_nvcsw + usage.ru_nivcsw);
            run.peakMiB = double(usage.ru_maxrss) / 1024.0;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!writeAll(answers, &run, sizeof run))
                return;
        }
    }

    int m_requests = -1;
    int m_answers = -1;
};

/** Runs a program to its end, output to /dev/null, measuring the child alone. */
inline ChildRun runChild(const std::vector<QByteArray>& arguments)
{
    return Spawner::run(arguments);
}

/** The median of the values. */
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/** Resident memory of this process now, in MiB. */
inline double residentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** Peak resident memory of this process so far, in MiB. */
inline double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace zelm::bench
