#pragma once

#include <QString>

class QUrl;

namespace zelm {

/** The sizes a site's icon is kept in, in pixels; the page shows the first. */
inline constexpr int kIconSizes[] = {16, 32};

/**
 * The host an icon is kept under: the address's host in small ASCII letters (punycode for
 * other characters); empty for an address without one that can name a file (no host, an IPv6
 * address, or other characters than letters, digits, "." and "-").
 */
QString IconHostOf(const QString& url);
/** The same for an address already parsed. */
QString IconHostOf(const QUrl& url);

/** The file of a host's icon of size pixels in the icon folder: "host-16.png". */
QString IconFileName(const QString& host, int size);

} // namespace zelm
