#include "shortcut/Address.h"

#include "platform/CodePage.h"

#include <QUrl>

namespace zelm {

namespace {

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

// Where the host and the query of an address lie, found from its authority once: the host of
// scheme://[user@]host[:port]/..., the query behind its "?" up to the fragment; each an empty
// range where there is none.
struct AddressParts
{
    qsizetype hostStart = 0;
    qsizetype hostEnd = 0;
    qsizetype queryStart = 0;
    qsizetype queryEnd = 0;
};

AddressParts partsOf(QStringView url)
{
    AddressParts parts;
    const auto authority = AuthorityRange(url);
    if (authority) {
        const auto [start, end] = *authority;
        const qsizetype at = url.first(end).lastIndexOf(u'@');
        parts.hostStart = at >= start ? at + 1 : start;
        parts.hostEnd = end;
        const qsizetype colon = url.first(end).lastIndexOf(u':');
        if (colon >= parts.hostStart && url.indexOf(u']', parts.hostStart) < colon)
            parts.hostEnd = colon;
    }
    const qsizetype from = authority ? authority->second : 0;
    qsizetype fragment = url.indexOf(u'#', from);
    if (fragment < 0)
        fragment = url.size();
    const qsizetype mark = url.first(fragment).indexOf(u'?', from);
    if (mark >= 0) {
        parts.queryStart = mark + 1;
        parts.queryEnd = fragment;
    }
    return parts;
}

void appendPercentEncoded(QString& out, QStringView characters)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char byte : characters.toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
}

// The address with every character that keeps() refuses percent-encoded as UTF-8, as browsers
// do, and a host holding any in its ASCII (punycode) form. With asciiQuery the query's
// characters beyond ASCII are encoded too: a browser sends a query of a Shift_JIS page in
// Shift_JIS, where the address means UTF-8.
QString encodedAddress(const QString& url, bool (*keeps)(QStringView), bool asciiQuery)
{
    if (IsAscii(url))
        return url;
    const auto [hostStart, hostEnd, queryStart, queryEnd] = partsOf(url);
    if (keeps(url) &&
        (!asciiQuery || IsAscii(QStringView(url).sliced(queryStart, queryEnd - queryStart))))
        return url;
    QString address = url;
    const QString host = address.mid(hostStart, hostEnd - hostStart);
    qsizetype shift = 0; // how much the host's new form moved the query
    if (!keeps(host)) {
        const QByteArray ace = QUrl::toAce(host);
        if (!ace.isEmpty()) {
            address.replace(hostStart, hostEnd - hostStart, QString::fromLatin1(ace));
            shift = ace.size() - host.size();
        }
    }
    const qsizetype inQueryFrom = queryStart + shift, inQueryTo = queryEnd + shift;
    QString out;
    out.reserve(address.size() * 2);
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        const bool pair =
            c.isHighSurrogate() && i + 1 < address.size() && address.at(i + 1).isLowSurrogate();
        const QStringView character = QStringView(address).sliced(i, pair ? 2 : 1);
        const bool inQuery = asciiQuery && i >= inQueryFrom && i < inQueryTo;
        if (inQuery ? IsAscii(character) : keeps(character))
            out += c;
        else
            appendPercentEncoded(out, character);
        i += pair ? 1 : 0;
    }
    return out;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> AuthorityRange(QStringView url)
{
    const qsizetype scheme = url.indexOf(u"://");
    if (scheme < 0)
        return std::nullopt;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && !QStringView(u"/?#").contains(url.at(end)))
        ++end;
    return std::pair{start, end};
}

QString AddressForPage(const QString& url)
{
    return encodedAddress(url, fitsTheCodePage, true);
}

QString AsciiAddress(const QString& url)
{
    return encodedAddress(url, IsAscii, false);
}

QString SameAddressKey(const QString& url)
{
    const auto authority = AuthorityRange(url);
    if (!authority)
        return url;
    const auto [start, end] = *authority;
    const QString scheme = url.left(start - 3).toLower();
    QString place = url.mid(start, end - start);
    const qsizetype at = place.lastIndexOf(u'@');
    const QString user = place.left(at + 1); // user and password keep their letters
    QString host = place.mid(at + 1).toLower();
    const QString defaultPort = scheme == u"http"    ? QStringLiteral(":80")
                                : scheme == u"https" ? QStringLiteral(":443")
                                                     : QString();
    if (!defaultPort.isEmpty() && host.endsWith(defaultPort))
        host.chop(defaultPort.size());
    return scheme + QStringLiteral("://") + user + host + url.mid(end);
}

} // namespace zelm
