#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zelm {

/** The sizes a site's icon is kept in, in pixels; the page shows the first. */
inline constexpr int kIconSizes[] = {16, 32};

/**
 * The host an icon is kept under: the address's host in small ASCII letters (punycode for
 * other characters); empty for an address without one that can name a file (no host, an IPv6
 * address, or other characters than letters, digits, "." and "-").
 */
QString IconHostOf(const QString& url);

/** The file of a host's icon of size pixels in the icon folder: "host-16.png". */
QString IconFileName(const QString& host, int size);

/** The PNG of the neutral icon, made here, for a site without an icon of its own. */
QByteArray NeutralIconPng();

/** A data: address of PNG bytes, as #ICON# is filled with. */
QString PngDataAddress(const QByteArray& png);

/**
 * The icons of the sites for one page: each host's 16-pixel PNG from the icon folder as a data:
 * address, or the neutral icon's where there is none (or it is no PNG, or over 64 KiB). A host
 * is looked up once.
 */
class SiteIcons
{
public:
    explicit SiteIcons(QString folder) : m_folder(std::move(folder)) {}
    const QString& dataAddressFor(const QString& url);

private:
    QString addressForHost(const QString& host);

    QString m_folder;
    QHash<QString, QString> m_byHost;   // the data address of each host's icon
    QHash<QString, QString> m_byOrigin; // and of each scheme and authority seen
    QString m_neutral;
};

} // namespace zelm
