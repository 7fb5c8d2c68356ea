#include "shortcut/IconName.h"

#include <QUrl>

#include <algorithm>

namespace zelm {
namespace {

// A host that can name a file of the icon folder as it stands.
bool fitsAName(QStringView host)
{
    return !host.isEmpty() && host.size() <= 200 && !host.startsWith(u'.') &&
           std::all_of(host.begin(), host.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                      c == u'-';
           });
}

} // namespace

QString IconHostOf(const QString& url)
{
    return IconHostOf(QUrl(url.trimmed(), QUrl::TolerantMode));
}

QString IconHostOf(const QUrl& url)
{
    const QString host = QString::fromLatin1(QUrl::toAce(url.host())).toLower();
    return fitsAName(host) ? host : QString();
}

QString IconFileName(const QString& host, int size)
{
    return host + u'-' + QString::number(size) + QStringLiteral(".png");
}

} // namespace zelm
