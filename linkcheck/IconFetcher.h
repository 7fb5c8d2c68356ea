#pragma once

#include "linkcheck/LinkChecker.h"
#include "linkcheck/RequestQueue.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace zelm {

/** How much of a page is searched for its icon's link, and how large an icon may be. */
inline constexpr qint64 kIconPageLimit = 256 * 1024;
inline constexpr qint64 kIconFileLimit = 256 * 1024;

/**
 * The icon a page names: the href of its first <link> whose rel holds the word "icon" ("icon",
 * "shortcut icon"), resolved against the page's address; nothing when there is none or it is
 * no http or https address.
 */
std::optional<QUrl> IconLinkIn(QByteArrayView html, const QUrl& page);

/**
 * The icon in the sizes of kIconSizes as PNG, decoded from bytes that hold an ICO, PNG, GIF,
 * JPEG or BMP picture (of an ICO the largest of its pictures) and scaled to fit, centred on a
 * clear square. Fails, in words, for anything else, or a picture over 1024 pixels a side.
 */
Result<std::array<QByteArray, 2>> IconPngs(const QByteArray& bytes);

/**
 * Keeps a host's icon in the icon folder, each size written safely, owner-only; what was there
 * before is replaced whole. The folder is made owner-only where missing and narrowed to that
 * where others may enter it; a link in its place, or a folder of another user, is refused.
 */
Result<> StoreIcon(const QString& folder, const QString& host,
                   const std::array<QByteArray, 2>& pngs);

/** True when the host's icon in folder was stored less than maxAgeSecs before now. */
bool IconIsFresh(const QString& folder, const QString& host, qint64 maxAgeSecs, qint64 now);

/**
 * Fetches the icons of sites: for each page, the icon its first 256 KiB name by <link rel=icon>,
 * else the site's /favicon.ico, each at most 256 KiB, redirects only to http and https. Only
 * decoded and redrawn pictures are stored, never the bytes that came. Runs on the event loop of
 * the thread it lives in.
 */
class IconFetcher : public QObject
{
    Q_OBJECT

public:
    IconFetcher(QString folder, CheckOptions options, QObject* parent = nullptr);
    ~IconFetcher() override;

    /**
     * Queues the page of a working link; done tells whether its icon was stored, under the
     * page's host and each of alsoFor, the hosts its shortcuts name (another for a moved link).
     * The user's headers go only to those hosts.
     */
    void fetch(const QUrl& page, const QStringList& alsoFor, std::function<void(bool stored)> done);
    int pending() const { return m_pending; }

Q_SIGNALS:
    void idle();

private:
    struct Fetch;
    void start(const std::shared_ptr<Fetch>& fetch);
    void get(const Fetch& fetch, const QUrl& url, qint64 limit, bool whole,
             std::function<void(std::optional<QByteArray>)> then);
    /** Fetches and keeps the icon at url; when it is unusable, the one at otherwise. */
    void tryIcon(const std::shared_ptr<Fetch>& fetch, const QUrl& url,
                 const std::optional<QUrl>& otherwise);
    void finish(const std::shared_ptr<Fetch>& fetch, bool stored);

    QString m_folder;
    CheckOptions m_options;
    NetworkPool m_network;
    RequestQueue m_queue;
    int m_pending = 0;
};

} // namespace zelm
