/*
 * Composes a sample page from template text and stores it in a private folder. WritePreview works
 * downwards: it makes and opens the parent, opens the folder through it, then writes the file
 * through the folder's handle, so the order is fixed.
 */
#include "pagegen/Preview.h"

#include "pagegen/SiteIcon.h"
#include "platform/FileAccess.h"
#include "platform/TextFile.h"
#include "templates/TemplateText.h"

#include <QFile>
#include <QFileInfo>

namespace zelm {

const QString kSampleUrl = QStringLiteral("https://www.example.com/");
const QString kSampleTitle = QStringLiteral("ぬほ部屋");
const QString kSampleKind = QStringLiteral("リンク");

QString ComposePreviewPage(const QString& title, const QString& body, const QString& main)
{
    // The icon tag is filled first, so the sample values are never searched for it. They hold no
    // character that needs escaping.
    return QStringLiteral("<Title>") + title + QStringLiteral("</Title>\r\n") + body +
           ReplaceEntryTags(ReplaceIconTag(main, PngDataAddress(NeutralIconPng())), kSampleUrl,
                            kSampleTitle, kSampleKind) +
           QStringLiteral("</body></html>");
}

Result<QString> WritePreview(const QString& folder, const QString& page)
{
    const QString path = folder + QStringLiteral("/Zelmora.html");
    // The folders above are the user's own cache, where links are the user's business.
    const QFileInfo info(folder);
    // For "/a/b/c" the parent is "/a/b" and the name below is "c"; a folder ending in "/" would
    // give an empty name.
    const QByteArray parentPath = QFile::encodeName(info.absolutePath());
    if (const Result<> made = MakeFolderPath(parentPath); !made)
        return FailAt(made.error(), path);
    const Result<FolderHandle> parent = OpenFolder(parentPath, false);
    if (!parent)
        return FailAt(parent.error(), path);
    const Result<FolderHandle> own = OpenPrivateFolder(*parent, QFile::encodeName(info.fileName()));
    if (!own)
        return FailAt(own.error(), path);
    const Result<> written =
        WriteTextFileAt(*own, QByteArrayLiteral("Zelmora.html"), page, kPrivateFile);
    if (!written)
        return FailAt(written.error(), path);
    return path;
}

} // namespace zelm
