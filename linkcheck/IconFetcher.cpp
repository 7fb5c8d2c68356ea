/*
 * Finds, decodes and stores the icons of sites. A page handed to fetch waits in the queue under
 * its host; start then searches its HTML for an icon link, tryIcon downloads the candidate,
 * IconPngs redraws it as two PNGs and StoreIcon writes them under the hosts collected for the
 * request. One queue slot covers this whole chain, so a path out of start has to end in exactly
 * one finish, which gives the slot back and tells the caller. IconIsFresh stands apart: it tells
 * from the stored file whether a host needs fetching again.
 */
#include "linkcheck/IconFetcher.h"

#include "platform/FileAccess.h"
#include "shortcut/IconName.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace zelm {
namespace {

constexpr int kLargestSide = 1024; // a larger picture is no site icon
constexpr int kMostFrames = 64;    // pictures looked at in one ICO
constexpr int kFetchesAtOnce = 4;

// The value of one attribute of a tag's text, quoted or not; empty when it is missing.
QString attribute(const QString& tag, const QString& name)
{
    // The name must follow white space, so that "data-href" is not taken for "href". One of the
    // three value groups takes part in a match; the others start at -1.
    const QRegularExpression pattern(
        QStringLiteral("\\s%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(tag);
    if (!m.hasMatch())
        return {};
    for (int group = 1; group <= 3; ++group) {
        if (m.capturedStart(group) >= 0)
            return m.captured(group);
    }
    return {};
}

QString decodedEntities(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // This comes last: done first, "&amp;lt;" would become "&lt;" and then "<", decoded twice.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Fits and centres the picture: at size 16, one of 64 by 32 becomes 16 by 8 and is drawn at (0,
// 4), with clear rows above and below. An empty array means that PNG writing failed, which
// IconPngs checks for.
QByteArray pngOf(const QImage& picture, int size)
{
    const QImage scaled = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return square.save(&buffer, "PNG") ? png : QByteArray();
}

} // namespace

std::optional<QUrl> IconLinkIn(QByteArrayView html, const QUrl& page)
{
    // Pages are mostly UTF-8; the markup that counts here is ASCII whatever they are.
    const QString text = QString::fromUtf8(html);
    // A tag needs its closing ">" to match, so one cut off at the end of the searched part is
    // passed over.
    static const QRegularExpression link(QStringLiteral("<link\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QStringList rel =
            attribute(tag, QStringLiteral("rel")).toLower().split(u' ', Qt::SkipEmptyParts);
        // Whole words are compared: "shortcut icon" matches, "apple-touch-icon" does not.
        if (!rel.contains(QLatin1String("icon")))
            continue;
        const QString href = decodedEntities(attribute(tag, QStringLiteral("href"))).trimmed();
        if (href.isEmpty())
            continue;
        // The first icon link with an address decides. When that address is unusable the search
        // ends with nothing, even if other links follow. On a page at /b/c, "i.png" resolves to
        // /b/i.png.
        const QUrl url = page.resolved(QUrl(href, QUrl::TolerantMode));
        if (url.isValid() && IsWebScheme(url) && !url.host().isEmpty())
            return url;
        return std::nullopt;
    }
    return std::nullopt;
}

Result<std::array<QByteArray, 2>> IconPngs(const QByteArray& bytes)
{
    const auto tooLarge = [] {
        return Fail(0, QStringLiteral("the picture is over %1 pixels a side").arg(kLargestSide));
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the content itself and is then handed to the reader, so that a format
    // outside the list is refused before decoding.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    static const QByteArrayList kFormats{"ico", "png", "gif", "jpeg", "jpg", "bmp"};
    if (!kFormats.contains(format))
        return Fail(0, QStringLiteral("not an ICO, PNG, GIF, JPEG or BMP picture"));
    // This setting is static: it holds for every QImageReader in the process.
    QImageReader::setAllocationLimit(64); // MiB: a picture that claims more is refused
    QImageReader reader(&buffer, format);
    // An ICO holds several pictures; the largest draws the sharpest small ones.
    const int count = std::clamp(reader.imageCount(), 1, kMostFrames);
    QImage largest;
    // The count is at least 1, since imageCount is 0 where a format cannot tell. A picture that
    // cannot be reached or read ends the loop, and the largest one before it is still used; an
    // oversized one fails the whole file.
    for (int frame = 0; frame < count; ++frame) {
        if (frame > 0 && !reader.jumpToImage(frame))
            break;
        // The claimed size is checked before the pixels are decoded. The second check, after read,
        // covers a picture whose size was not known in advance.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kLargestSide || size.height() > kLargestSide))
            return tooLarge();
        const QImage picture = reader.read();
        if (picture.isNull())
            break;
        if (picture.width() > kLargestSide || picture.height() > kLargestSide)
            return tooLarge();
        // Compared by area: 48 by 48 (2304) replaces 32 by 32 (1024), and among equals the first
        // stays.
        if (qint64(picture.width()) * picture.height() > qint64(largest.width()) * largest.height())
            largest = picture;
        if (format != "ico")
            break; // the first picture of an animation stands for it
    }
    if (largest.isNull())
        return Fail(0, QStringLiteral("the picture cannot be read"));
    std::array<QByteArray, 2> pngs{pngOf(largest, kIconSizes[0]), pngOf(largest, kIconSizes[1])};
    if (pngs[0].isEmpty() || pngs[1].isEmpty())
        return Fail(0, QStringLiteral("the picture cannot be written as PNG"));
    return pngs;
}

Result<> StoreIcon(const QString& folder, const QString& host,
                   const std::array<QByteArray, 2>& pngs)
{
    // The icons tell which sites the user visits: the folder and its files are the user's alone.
    const QFileInfo info(folder);
    // The parent is made and opened by path; from there on the icon folder and its files are
    // reached through handles, not by walking the path again.
    const QByteArray parentPath = QFile::encodeName(info.absolutePath());
    if (Result<> made = MakeFolderPath(parentPath); !made)
        return FailAt(made.error(), info.absolutePath());
    const Result<FolderHandle> parent = OpenFolder(parentPath, false);
    if (!parent)
        return FailAt(parent.error(), info.absolutePath());
    const Result<FolderHandle> handle =
        OpenPrivateFolder(*parent, QFile::encodeName(info.fileName()));
    if (!handle)
        return FailAt(handle.error(), folder);
    const SafeWriteOptions options = kPrivateFile; // the program's own cache
    for (size_t i = 0; i < pngs.size(); ++i) {
        const QString name = IconFileName(host, kIconSizes[i]);
        if (Result<> written = WriteFileAt(*handle, QFile::encodeName(name), pngs[i], options);
            !written)
            return FailAt(written.error(), folder + u'/' + name);
    }
    return {};
}

// The age must be strictly below the limit: with 3600, an icon stored 3599 seconds ago is fresh
// and one stored 3600 seconds ago is not. A limit of zero or less makes nothing fresh.
bool IconIsFresh(const QString& folder, const QString& host, qint64 maxAgeSecs, qint64 now)
{
    if (maxAgeSecs <= 0)
        return false;
    const EntryStat icon =
        StatEntry(QFile::encodeName(folder + u'/' + IconFileName(host, kIconSizes[0])));
    return icon.type == EntryType::File && now - icon.modified < maxAgeSecs;
}

// The state of one fetch, held by shared pointer in the callbacks, so that it lives from one
// request to the next until finish.
struct IconFetcher::Fetch
{
    QUrl page;
    QString server;    // the page's host, as the queue counts it
    QStringList hosts; // the icon is kept under each
    QStringList own;   // the shortcuts' hosts, the only ones the user's headers go to
    std::function<void(bool)> done;
};

// The pool and the queue read perHost from m_options, as the parameter has been moved from by
// then. m_options must therefore stay declared before both in the class.
IconFetcher::IconFetcher(QString folder, CheckOptions options, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_options(std::move(options)),
      m_network(kFetchesAtOnce, m_options.perHost, SetUpForChecks),
      m_queue(kFetchesAtOnce, m_options.perHost)
{}

IconFetcher::~IconFetcher() = default;

void IconFetcher::fetch(const QUrl& page, const QStringList& alsoFor,
                        std::function<void(bool stored)> done)
{
    auto item = std::make_shared<Fetch>();
    item->page = page;
    item->server = page.host().toLower();
    // The page's own host comes first, then the others, without blanks or repeats, so that no
    // host's icon is written twice.
    for (const QString& host : QStringList{IconHostOf(page)} + alsoFor) {
        if (!host.isEmpty() && !item->hosts.contains(host))
            item->hosts << host;
    }
    item->own = alsoFor;
    item->done = std::move(done);
    ++m_pending;
    // The slot is counted under item->server, and finish must release that same string.
    m_queue.add(item->server, [this, item] { start(item); });
}

void IconFetcher::start(const std::shared_ptr<Fetch>& item)
{
    // Finishing from the event loop keeps done from running while the caller may still be inside
    // fetch.
    if (item->hosts.isEmpty() || !IsWebScheme(item->page)) {
        QTimer::singleShot(0, this, [this, item] { finish(item, false); });
        return;
    }
    get(*item, item->page, kIconPageLimit, false, [this, item](std::optional<QByteArray> html) {
        const std::optional<QUrl> named =
            html ? IconLinkIn(*html, item->page) : std::optional<QUrl>();
        // Scheme, host and port stay: a page at port 8080 with path /a/b?x=1 gives /favicon.ico at
        // port 8080.
        QUrl favicon = item->page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                           QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        favicon.setPath(QStringLiteral("/favicon.ico"));
        // The page's own icon first; the site's /favicon.ico when that one is unusable.
        if (named && *named != favicon)
            tryIcon(item, *named, favicon);
        else
            tryIcon(item, favicon, std::nullopt);
    });
}

// The retry passes no further address, so at most two icons are tried. A missing answer and an
// undecodable picture are treated alike.
void IconFetcher::tryIcon(const std::shared_ptr<Fetch>& item, const QUrl& url,
                          const std::optional<QUrl>& otherwise)
{
    get(*item, url, kIconFileLimit, true, [this, item, otherwise](std::optional<QByteArray> bytes) {
        const Result<std::array<QByteArray, 2>> pngs =
            bytes ? IconPngs(*bytes) : Fail(0, QStringLiteral("no answer"));
        if (!pngs && otherwise) {
            tryIcon(item, *otherwise, std::nullopt);
            return;
        }
        // Once stored is false, the && skips StoreIcon: *pngs is not touched when it holds an
        // error, and after a failed write the remaining hosts are left out.
        bool stored = pngs.ok();
        for (const QString& host : item->hosts)
            stored = stored && StoreIcon(m_folder, host, *pngs).ok();
        finish(item, stored);
    });
}

void IconFetcher::get(const Fetch& fetch, const QUrl& url, qint64 limit, bool whole,
                      std::function<void(std::optional<QByteArray>)> then)
{
    BoundedGet bounded;
    bounded.request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    bounded.request.setTransferTimeout(m_options.timeoutMs);
    bounded.request.setUrl(url);
    // This settles the first address only; GetBounded decides about the headers again at each
    // redirect.
    if (fetch.own.contains(IconHostOf(url)))
        bounded.ownHeaders = m_options.headers;
    bounded.limit = limit;
    bounded.timeoutMs = m_options.timeoutMs;
    bounded.maxRedirects = m_options.limits.maxRedirects;
    GetBounded(m_network, std::move(bounded), this,
               [limit, whole, then = std::move(then)](const BoundedAnswer& answer) {
                   // The cut-off case is handled before failed, because cutting a request off can
                   // itself set failed. The body then holds up to limit + 1 bytes, so a page is
                   // trimmed to limit, while an icon one byte too long is dropped.
                   const bool fine =
                       IsWebScheme(answer.url) && answer.status >= 200 && answer.status < 300;
                   // An icon must come whole; a page is searched in its first part alone.
                   if (answer.over)
                       return then(whole || !fine ? std::nullopt
                                                  : std::optional(answer.body.left(limit)));
                   if (answer.failed || !fine)
                       return then(std::nullopt);
                   then(answer.body);
               });
}

// The slot is released and the count lowered before done runs, so that done may call fetch again;
// the count is then above zero and idle is not emitted early.
void IconFetcher::finish(const std::shared_ptr<Fetch>& item, bool stored)
{
    m_queue.release(item->server);
    --m_pending;
    item->done(stored);
    m_queue.schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
