#pragma once

#include "shortcut/Address.h"
#include "shortcut/IconName.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class QUrl;

namespace zelm {

class FolderHandle;

/** The PNG of the neutral icon, made here, for a site without an icon of its own. */
QByteArray NeutralIconPng();

/** A data: address of PNG bytes, as #ICON# is filled with. */
QString PngDataAddress(const QByteArray& png);

/** How much of the icons' data addresses a page keeps at once, in characters. */
inline constexpr qsizetype kIconMemoryBudget = 2 * 1024 * 1024;

/**
 * The icons of the sites for one page: each host's 16-pixel PNG from the icon folder as a data:
 * address, or the neutral icon's where there is none (or it is no PNG, over 64 KiB, a link or
 * anything but a regular file). Each icon is read when the page first needs it and kept while
 * what is kept stays within budget characters; past that, what was kept is let go and read
 * again when needed, so that a page of a hundred thousand sites holds no more than a few.
 */
class SiteIcons
{
public:
    explicit SiteIcons(QString folder, qsizetype budget = kIconMemoryBudget);
    ~SiteIcons();
    SiteIcons(const SiteIcons&) = delete;
    SiteIcons& operator=(const SiteIcons&) = delete;

    /** The data address for the address's site; valid until the next call. */
    const QString& dataAddressFor(const Address& address);

private:
    QString addressForHost(const QString& host);
    void keep(const QString& origin, const QString& host, const QString& address);

    QString m_folder;
    qsizetype m_budget;
    qsizetype m_kept = 0;                   // characters of the addresses kept
    std::unique_ptr<FolderHandle> m_handle; // the icon folder, opened at the first icon
    bool m_opened = false;
    QHash<QString, QString> m_byHost;   // the data address of each host's icon
    QHash<QString, QString> m_byOrigin; // and of each scheme and authority seen
    QString m_neutral;
    QString m_current; // the last answer, which stays when what was kept is let go
};
} // namespace zelm
