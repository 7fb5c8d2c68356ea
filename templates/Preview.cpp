/*
 * Builds a sample page from the template parts and stores it in a private folder. WritePreview
 * works downwards: it makes the parent path, opens the parent, opens the private folder through
 * that handle, then writes through the folder's own handle. A failed step returns at once with ok
 * still false and the error filled in.
 */
#include "templates/Preview.h"

#include "pagegen/TemplateText.h"
#include "platform/FileAccess.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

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

PreviewFile WritePreview(const QString& folder, const QString& page)
{
    PreviewFile file;
    file.path = folder + QStringLiteral("/Zelmora.html");
    // The folders above are the user's own cache, where links are the user's business.
    const QFileInfo info(folder);
    // The folder is split into parent and last name, so it must not end in "/": the last name
    // would then be empty.
    const QByteArray parentPath = QFile::encodeName(info.absolutePath());
    if (!MakeFolderPath(parentPath, file.error))
        return file;
    const FolderHandle parent = OpenFolder(parentPath, false, file.error);
    if (!parent.isOpen())
        return file;
    const FolderHandle own =
        OpenPrivateFolder(parent, QFile::encodeName(info.fileName()), file.error);
    if (!own.isOpen())
        return file;
    const WriteResult written =
        WriteTextFileAt(own, QByteArrayLiteral("Zelmora.html"), page, WriteMode::PrivateNoFollow);
    file.ok = written.ok;
    file.error = written.error;
    return file;
}

} // namespace zelm
