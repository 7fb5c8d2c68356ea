#include "platform/Paths.h"

#include <QCoreApplication>

namespace zelm {

QString NativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return path;
#else
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
#endif
}

QString ApplicationFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace zelm
