/*
 * Builds paths as plain strings from the home folder, Qt's standard locations and the program's
 * folder, without creating any of them. The template and favourites lookups check the disk on each
 * call, so their answers can change while the program runs.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelm {

QString NativePath(const QString& path)
{
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

QString WithHomeExpanded(const QString& path)
{
    if (path == u"~")
        return QDir::homePath();
    // With home "/home/u", "~/Favorites" becomes "/home/u/Favorites": mid(1) keeps the slash.
    // "~other" matches neither test and stays as it is.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString ApplicationFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString PrivatePreviewFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/zelm/preview");
}

QString SiteIconFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/zelm/icons");
}

QString OwnTemplateFolder(const QString& applicationFolder)
{
    const QFileInfo shipped(applicationFolder + QStringLiteral("/Sample"));
    // A missing "Sample" fails isDir, so it leads to the user's folder just as a read-only one
    // does.
    if (shipped.isDir() && shipped.isWritable())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zelm/Sample");
}

QString DefaultFavoritesFolder()
{
    const QString favourites = QDir::homePath() + QStringLiteral("/Favorites");
    return QFileInfo(favourites).isDir() ? favourites : QDir::homePath();
}

} // namespace zelm
