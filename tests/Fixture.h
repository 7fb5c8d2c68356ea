#pragma once

// Small helpers for tests that build their fixture files in a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelm::test {

/** Writes bytes to root/relative, creating the folders on the way. */
inline bool writeBytes(const QString& root, const QString& relative, const QByteArray& bytes)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

/**
 * Files and folders under a root named by their real bytes, as an archive unpacked on Linux
 * leaves names that are not UTF-8; removed again when it goes, as QTemporaryDir finds such
 * names by their text and could not remove them.
 */
class RawNames
{
public:
    explicit RawNames(const QString& root) : m_root(QFile::encodeName(root)) {}
    ~RawNames()
    {
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            ::remove(it->constData());
    }
    RawNames(const RawNames&) = delete;
    RawNames& operator=(const RawNames&) = delete;

    /** Writes bytes to root/relative ("/" between folders), making the folders on the way. */
    [[nodiscard]] bool write(const QByteArray& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFile::decodeName(m_root));
        const QList<QByteArray> parts = relative.split('/');
        QByteArray path = m_root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            path += '/' + parts[i];
            if (::mkdir(path.constData(), 0755) == 0)
                m_made << path;
            else if (errno != EEXIST)
                return false;
        }
        path += '/' + parts.last();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        m_made << path;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    }

    /** Takes note of a name that the code under test made, to remove it too. */
    void made(const QByteArray& relative) { m_made << m_root + '/' + relative; }

private:
    QByteArray m_root;
    QList<QByteArray> m_made;
};

/**
 * The folder source mounted at mountPoint by bindfs, a FUSE file system that, as NFS does,
 * refuses O_TMPFILE and RENAME_NOREPLACE; unmounted when it goes. whyNot() says why there is
 * no mount, where this machine or user may not make one.
 */
class FuseMount
{
public:
    FuseMount(const QString& source, const QString& mountPoint) : m_at(mountPoint)
    {
        QDir().mkpath(source);
        QDir().mkpath(mountPoint);
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
            m_whyNot = QStringLiteral("bindfs is not installed");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_whyNot = QStringLiteral("this user may not open /dev/fuse");
            return;
        }
        QProcess bindfs;
        bindfs.start(QStringLiteral("bindfs"), {"--no-allow-other", source, mountPoint});
        if (!bindfs.waitForFinished(20000) || bindfs.exitStatus() != QProcess::NormalExit ||
            bindfs.exitCode() != 0) {
            m_whyNot = QStringLiteral("bindfs could not mount: ") +
                       QString::fromLocal8Bit(bindfs.readAllStandardError()).trimmed();
            return;
        }
        m_mounted = true;
    }
    ~FuseMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", m_at});
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    QString whyNot() const { return m_whyNot; }

private:
    QString m_at;
    QString m_whyNot;
    bool m_mounted = false;
};

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/** A shortcut file as browsers write it: section line, then the URL line. */
inline QByteArray shortcut(const QByteArray& url)
{
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

/** The files under root, hidden ones too, as sorted paths below it. */
inline QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size() + 1);
    out.sort();
    return out;
}

/** Every name in a folder, hidden ones too: what a failed write must leave as it found. */
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

/**
 * While it lives, files may grow no further than limit bytes, so a write fails part-way as on
 * a full disk (with EFBIG, once SIGXFSZ is ignored).
 */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

/**
 * Runs check in a child process as a user without privileges ("nobody" when the tests run as
 * root, who can read every file), so that files and folders made unreadable stay so. check
 * returns what went wrong, or nothing; so does this. The folders on the way to the files must
 * let others pass (see openToOthers).
 */
inline QString asUnprivileged(const std::function<QString()>& check)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("no fork");
    if (child == 0) {
        ::close(pipeFds[0]);
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(2);
        const QByteArray failure = check().toUtf8();
        const bool sent = ::write(pipeFds[1], failure.constData(), size_t(failure.size())) ==
                          ssize_t(failure.size());
        ::_exit(sent && failure.isEmpty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray failure;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return QStringLiteral("the unprivileged check did not run");
    return WEXITSTATUS(status) == 0 ? QString() : QString::fromUtf8(failure);
}

/** Lets other users pass through a folder of the test's own, as asUnprivileged needs. */
inline bool openToOthers(const QString& folder)
{
    return QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
}

/** How a command-line tool ended: its status (-1 when it crashed or hung) and its output. */
struct ToolRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

/**
 * Runs a tool to its end, for at most a minute, while this thread's event loop goes on (so that
 * a test's own server keeps answering); childSetup runs in the child before the tool starts,
 * and environment, when given, is the tool's.
 */
inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const std::function<void()>& childSetup = {},
                       const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    ToolRun result;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace zelm::test
