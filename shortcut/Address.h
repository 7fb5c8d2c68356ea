#pragma once

// The forms of a web address the program writes and compares: as a page writes it, in ASCII as
// a shortcut's URL= holds it, and the form in which two addresses are one.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace zelm {

/**
 * The address as the page writes it: characters that code page 932 lacks are percent-encoded as
 * UTF-8, as browsers do, and a host holding any of them is written in its ASCII (punycode)
 * form, so that none of them turns into a "?" that would change where the link leads. In the
 * query every character beyond ASCII is percent-encoded as UTF-8, since a browser would send
 * the query of a Shift_JIS page in Shift_JIS. An ASCII address stays byte for byte.
 */
QString AddressForPage(const QString& url);

/**
 * Where the authority of scheme://[user@]host[:port]/... lies, from behind "://" up to the path,
 * the query or the fragment; nothing for an address without "://".
 */
std::optional<std::pair<qsizetype, qsizetype>> AuthorityRange(QStringView url);

/**
 * The address in ASCII alone, as Windows writes a shortcut's URL= line: every other character
 * percent-encoded as UTF-8, a host holding any in its punycode form.
 */
QString AsciiAddress(const QString& url);

/**
 * The form in which two addresses are the same one: the scheme and the host in small letters,
 * the port dropped where it is the scheme's own (80 for http, 443 for https), the rest as it
 * stands, byte for byte.
 */
QString SameAddressKey(const QString& url);

} // namespace zelm
