/*
 * Splits a web address into parts and derives other forms of it, each worked out once and kept.
 * findParts records offsets into m_text, and the part accessors return views cut by them, which
 * must not outlive the Address. forPage and ascii share encoded, differing in which characters
 * they let stand; the forms that have to be built live in a Forms object allocated on first need.
 * These const methods fill mutable fields without a lock, so threads sharing one Address must take
 * turns.
 */
#include "shortcut/Address.h"

#include "platform/CodePage.h"
#include "shortcut/IconName.h"

#include <QUrl>

#include <atomic>

namespace zelm {

namespace {

// Surrogates are refused because the code page has no characters beyond U+FFFF and InAnsiCodePage
// is asked about one UTF-16 unit at a time.
bool fitsTheCodePage(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80)
            continue;
        if (c.isHighSurrogate() || c.isLowSurrogate() || !InAnsiCodePage(c.unicode()))
            return false;
    }
    return true;
}

std::atomic<quint64> madeFromText{0};

void appendPercentEncoded(QString& out, QStringView characters)
{
    static const char hex[] = "0123456789ABCDEF";
    // One "%XX" for each UTF-8 byte: "あ" is E3 81 82 and becomes "%E3%81%82".
    for (const char byte : characters.toUtf8()) {
        // A plain char may be signed, and a negative value would index outside hex.
        const auto b = static_cast<unsigned char>(byte);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
}

} // namespace

// Overrides the defaults, which suit only the empty address, so that parts and ASCII test are
// worked out on demand.
Address::Address(QString text) : m_text(std::move(text)), m_found(false), m_ascii(-1)
{
    ++madeFromText;
}

bool Address::isAscii() const
{
    if (m_ascii < 0)
        m_ascii = IsAscii(m_text) ? 1 : 0;
    return m_ascii == 1;
}

void Address::findParts() const
{
    if (m_found)
        return;
    m_found = true;
    const QStringView url(m_text);
    const qsizetype size = url.size();
    qsizetype from = 0;
    if (const qsizetype scheme = url.indexOf(u"://"); scheme >= 0) {
        m_authorityStart = scheme + 3;
        qsizetype end = m_authorityStart;
        while (end < size && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
            ++end;
        m_authorityEnd = end;
        const QStringView authority = url.first(end);
        const qsizetype at = authority.lastIndexOf(u'@');
        // The last "@" ends the user part, so a user may hold one itself. The search also covers
        // the scheme, hence the comparison with m_authorityStart.
        m_hostStart = at >= m_authorityStart ? at + 1 : m_authorityStart;
        m_hostEnd = end;
        // A colon is the port's unless it stands inside an IPv6 address's brackets.
        const qsizetype colon = authority.lastIndexOf(u':');
        // The first test rules out the colon of "://". In "[::1]" the last colon lies before "]",
        // so there is no port; in "[::1]:80" it lies behind. With no bracket indexOf gives -1,
        // below any colon.
        if (colon >= m_hostStart && url.indexOf(u']', m_hostStart) < colon)
            m_hostEnd = colon;
        from = end;
    }
    // The path up to "?" or "#"; the query up to "#". Qt's search of one character is the
    // fastest way over a long address.
    const qsizetype hash = url.indexOf(u'#', from);
    const qsizetype end = hash >= 0 ? hash : size;
    // Searched only before "#", since a "?" behind it belongs to the fragment.
    const qsizetype mark = url.first(end).indexOf(u'?', from);
    m_pathEnd = mark >= 0 ? mark : end;
    if (mark >= 0)
        m_queryStart = mark + 1;
    if (hash >= 0)
        m_fragmentStart = hash + 1;
}

Address::~Address() = default;

Address::Forms& Address::forms() const
{
    if (!m_forms)
        m_forms = std::make_unique<Forms>();
    return *m_forms;
}

quint64 Address::MadeFromText()
{
    return madeFromText.load();
}

bool Address::hasAuthority() const
{
    findParts();
    return m_authorityStart >= 0;
}

QStringView Address::range(qsizetype start, qsizetype end) const
{
    // A start of -1 marks a part the address lacks.
    return start < 0 ? QStringView() : QStringView(m_text).sliced(start, end - start);
}

QStringView Address::scheme() const
{
    return hasAuthority() ? range(0, m_authorityStart - 3) : QStringView();
}

QStringView Address::user() const
{
    return hasAuthority() && m_hostStart > m_authorityStart
               ? range(m_authorityStart, m_hostStart - 1)
               : QStringView();
}

QStringView Address::host() const
{
    findParts();
    return range(m_hostStart, m_hostEnd);
}

QStringView Address::port() const
{
    findParts();
    return m_hostEnd < m_authorityEnd ? range(m_hostEnd + 1, m_authorityEnd) : QStringView();
}

QStringView Address::path() const
{
    return range(hasAuthority() ? m_authorityEnd : 0, m_pathEnd);
}

QStringView Address::query() const
{
    findParts();
    const qsizetype end = m_fragmentStart >= 0 ? m_fragmentStart - 1 : m_text.size();
    return range(m_queryStart, end);
}

QStringView Address::fragment() const
{
    findParts();
    return range(m_fragmentStart, m_text.size());
}

QStringView Address::origin() const
{
    return hasAuthority() ? range(0, m_authorityEnd) : QStringView(m_text);
}

// The address with every character that keeps() refuses percent-encoded as UTF-8, as browsers
// do, and a host holding any in its ASCII (punycode) form. With asciiQuery the query's
// characters beyond ASCII are encoded too: a browser sends a query of a Shift_JIS page in
// Shift_JIS, where the address means UTF-8.
QString Address::encoded(bool (*keeps)(QStringView), bool asciiQuery) const
{
    findParts();
    const QStringView queryPart = query();
    // Without a query both bounds are 0, so no character counts as inside it.
    const qsizetype queryStart = m_queryStart >= 0 ? m_queryStart : 0;
    const qsizetype queryEnd = queryStart + queryPart.size();
    if (keeps(m_text) && (!asciiQuery || IsAscii(queryPart)))
        return m_text;
    QString address = m_text;
    const QString hostText = host().toString();
    qsizetype shift = 0; // how much the host's new form moved the query
    // If toAce returns nothing, the host stays and is percent-encoded below. "bücher" grows from 6
    // to 13 characters as "xn--bcher-kva", so the query moves by 7.
    if (!keeps(hostText)) {
        const QByteArray ace = QUrl::toAce(hostText);
        if (!ace.isEmpty()) {
            address.replace(m_hostStart, hostText.size(), QString::fromLatin1(ace));
            shift = ace.size() - hostText.size();
        }
    }
    const qsizetype inQueryFrom = queryStart + shift, inQueryTo = queryEnd + shift;
    QString out;
    out.reserve(address.size() * 2);
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        // Half a surrogate pair has no UTF-8 form of its own, so both units are encoded together
        // and i then skips the second.
        const bool pair =
            c.isHighSurrogate() && i + 1 < address.size() && address.at(i + 1).isLowSurrogate();
        const QStringView character = QStringView(address).sliced(i, pair ? 2 : 1);
        const bool inQuery = asciiQuery && i >= inQueryFrom && i < inQueryTo;
        // Only c is appended, so keeps() must refuse surrogate pairs, as fitsTheCodePage does.
        // ASCII stays, "%" included, so escapes already present are not encoded twice.
        if (inQuery ? IsAscii(character) : keeps(character))
            out += c;
        else
            appendPercentEncoded(out, character);
        i += pair ? 1 : 0;
    }
    return out;
}

const QString& Address::forPage() const
{
    if (isAscii()) // as nearly every address is: its own text, with nothing kept beside it
        return m_text;
    std::optional<QString>& form = forms().forPage;
    if (!form)
        form = encoded(fitsTheCodePage, true);
    return *form;
}

const QString& Address::ascii() const
{
    if (isAscii())
        return m_text;
    std::optional<QString>& form = forms().ascii;
    if (!form)
        form = encoded(IsAscii, false);
    return *form;
}

const QUrl& Address::url() const
{
    std::optional<QUrl>& form = forms().url;
    if (!form)
        form = QUrl(m_text, QUrl::TolerantMode);
    return *form;
}

const QString& Address::sameAddressKey() const
{
    std::optional<QString>& form = forms().key;
    if (form)
        return *form;
    if (!hasAuthority()) {
        form = m_text;
        return *form;
    }
    const QString scheme = this->scheme().toString().toLower();
    // User and password keep their letters; the host and the port are compared in small ones.
    QString host = range(m_hostStart, m_authorityEnd).toString().toLower();
    // The colon is part of the match, so under http ":8080" and ":180" stay while "Host:80"
    // becomes "host".
    const QString defaultPort = scheme == u"http"    ? QStringLiteral(":80")
                                : scheme == u"https" ? QStringLiteral(":443")
                                                     : QString();
    if (!defaultPort.isEmpty() && host.endsWith(defaultPort))
        host.chop(defaultPort.size());
    QString key = scheme;
    key += QLatin1String("://");
    key += range(m_authorityStart, m_hostStart);
    key += host;
    key += QStringView(m_text).sliced(m_authorityEnd);
    form = std::move(key);
    return *form;
}

const QString& Address::iconHost() const
{
    std::optional<QString>& form = forms().iconHost;
    if (form)
        return *form;
    // Trimmed text has nothing more to trim, so this calls itself at most once. The answer is
    // copied into form before the temporary address goes.
    const QStringView trimmed = QStringView(m_text).trimmed();
    // The host of the origin alone: what Qt makes of the rest cannot change it, and is slower.
    form = trimmed.size() == m_text.size() ? IconHostOf(origin().toString())
                                           : Address(trimmed.toString()).iconHost();
    return *form;
}

QString AddressForPage(const QString& url)
{
    // Returns a copy, since the Address and the form kept in it end with this statement. A caller
    // needing several forms saves work by holding one Address.
    return Address(url).forPage();
}

QString AsciiAddress(const QString& url)
{
    return Address(url).ascii();
}

QString SameAddressKey(const QString& url)
{
    return Address(url).sameAddressKey();
}

} // namespace zelm
