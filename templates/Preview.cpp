#include "templates/Preview.h"

#include "pagegen/TemplateText.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zelm {

const QString kSampleUrl = QStringLiteral("https://www.example.com/");
const QString kSampleTitle = QStringLiteral("ぬほ部屋");
const QString kSampleKind = QStringLiteral("リンク");

QString ComposePreviewPage(const QString& title, const QString& body, const QString& main)
{
    return QStringLiteral("<Title>") + title + QStringLiteral("</Title>\r\n") + body +
           ReplaceEntryTags(main, kSampleUrl, kSampleTitle, kSampleKind) +
           QStringLiteral("</body></html>");
}

namespace {

QString ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st
    {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return ErrnoText(errno);
        const QFileInfo info(folder);
        if (!QDir().mkpath(info.absolutePath()))
            return QStringLiteral("cannot create %1").arg(info.absolutePath());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return ErrnoText(errno);
        if (::lstat(path.constData(), &st) != 0)
            return ErrnoText(errno);
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder of its own");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("the folder belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return ErrnoText(errno);
    return {};
}

} // namespace

PreviewFile WritePreview(const QString& folder, const QString& page)
{
    PreviewFile file;
    file.path = folder + QStringLiteral("/Zelmora.html");
    const QString problem = ensurePrivateFolder(folder);
    if (!problem.isEmpty()) {
        file.error = problem;
        return file;
    }
    const WriteResult written = WriteTextFile(file.path, page, WriteMode::PrivateNoFollow);
    file.ok = written.ok;
    file.error = written.error;
    return file;
}

} // namespace zelm
