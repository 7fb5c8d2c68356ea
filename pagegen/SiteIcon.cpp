#include "pagegen/SiteIcon.h"

#include "pagegen/LinkPageBuilder.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QUrl>

#include <algorithm>

namespace zelm {
namespace {

constexpr qint64 kIconReadLimit = 64 * 1024;
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A grey ring with a meridian and an equator, 16 by 16, drawn for Zelm.
constexpr char kNeutralIcon[] =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAXUlEQVR42mNoaGhgoATjkviPAxM0AFnxNCA+AcXTcB"
    "mETTOMj24AVnXoBiBrZkAygAGLISgG/CfDgP/oBjCQYAADNgNOkIipbwDFXqAoECmORqokJIqTMlUyE8kYAEG34f"
    "Sm33xNAAAAAElFTkSuQmCC";

} // namespace

QByteArray NeutralIconPng()
{
    return QByteArray::fromBase64(QByteArray(kNeutralIcon));
}

QString PngDataAddress(const QByteArray& png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

SiteIcons::SiteIcons(QString folder, qsizetype budget)
    : m_folder(std::move(folder)), m_budget(budget)
{}

SiteIcons::~SiteIcons() = default;

const QString& SiteIcons::dataAddressFor(const Address& address)
{
    if (m_neutral.isEmpty())
        m_neutral = PngDataAddress(NeutralIconPng());
    if (m_folder.isEmpty())
        return m_neutral;
    // Finding the host costs more than the rest of its line: once per site is enough, and
    // addresses that share their origin share their host.
    const QString origin = address.origin().toString();
    const auto seen = m_byOrigin.constFind(origin);
    if (seen != m_byOrigin.constEnd())
        return *seen;
    const QString host = address.iconHost();
    m_current = addressForHost(host);
    keep(origin, host, m_current);
    return m_current;
}

void SiteIcons::keep(const QString& origin, const QString& host, const QString& address)
{
    // A host's own icon counts once, however many origins share it; the neutral one not at all
    // (every answer of it shares its one text).
    const bool neutral = address.constData() == m_neutral.constData();
    const auto cost = [&] {
        return origin.size() + (neutral || m_byHost.contains(host) ? 0 : address.size());
    };
    if (m_kept + cost() > m_budget) {
        m_byHost.clear();
        m_byOrigin.clear();
        m_kept = 0;
    }
    m_kept += cost();
    if (!host.isEmpty())
        m_byHost.insert(host, address);
    m_byOrigin.insert(origin, address);
}

QString SiteIcons::addressForHost(const QString& host)
{
    if (host.isEmpty())
        return m_neutral;
    const auto known = m_byHost.constFind(host);
    if (known != m_byHost.constEnd())
        return *known;
    if (!m_opened) {
        m_opened = true;
        if (Result<FolderHandle> opened = OpenFolder(QFile::encodeName(m_folder), false))
            m_handle = std::make_unique<FolderHandle>(std::move(*opened));
    }
    if (!m_handle)
        return m_neutral;
    // Only a file of the icon folder's own: a link there could lead to any file at all.
    const Result<QByteArray> png =
        ReadRegularFileAt(*m_handle, QFile::encodeName(IconFileName(host, kIconSizes[0])),
                          kIconReadLimit, FollowLinks::No);
    const bool usable = png && png->startsWith(kPngSignature);
    return usable ? PngDataAddress(*png) : m_neutral;
}

} // namespace zelm
