#pragma once

// The forms of a web address the program writes and compares: as a page writes it, in ASCII as
// a shortcut's URL= holds it, and the form in which two addresses are one.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <memory>
#include <optional>

namespace zelm {

/**
 * An address as a shortcut holds it, its parts found once, when first asked for:
 * scheme://[user@]host[:port]path?query#fragment, each an empty range where the address has
 * none (an address without "://" has no authority, and its query and fragment are looked for
 * from its start). The forms made from it are each worked out when first asked, and kept; an
 * address in ASCII is its own page and ASCII form, for which nothing is looked for at all.
 */
class Address
{
public:
    /** The empty address, which has nothing to parse. */
    Address() = default;
    explicit Address(QString text);
    Address(Address&&) noexcept = default;
    Address& operator=(Address&&) noexcept = default;
    ~Address();

    /** The address byte for byte as it was given. */
    const QString& text() const { return m_text; }
    bool hasAuthority() const;
    /** What stands before "://"; empty without an authority. */
    QStringView scheme() const;
    /** The user part before "@", without it. */
    QStringView user() const;
    QStringView host() const;
    /** The port's digits after ":", without it. */
    QStringView port() const;
    QStringView path() const;
    QStringView query() const;
    QStringView fragment() const;
    /** The scheme and the authority: addresses that share it share their host. The whole
     * address where it has no authority. */
    QStringView origin() const;

    /** AddressForPage's form. */
    const QString& forPage() const;
    /** AsciiAddress's form. */
    const QString& ascii() const;
    /** SameAddressKey's form. */
    const QString& sameAddressKey() const;
    /** IconHostOf's host, of the address with the white space around it dropped. */
    const QString& iconHost() const;
    /** The address as Qt's URL parser reads it, tolerantly, for a request to it. */
    const QUrl& url() const;

    /** How many addresses this process has made from text: a test's count that no flow makes
     * one of the same text twice. */
    static quint64 MadeFromText();

private:
    // The forms once asked for: apart, so that an address none is asked of stays small.
    struct Forms
    {
        std::optional<QString> forPage;
        std::optional<QString> ascii;
        std::optional<QString> key;
        std::optional<QString> iconHost;
        std::optional<QUrl> url;
    };

    QString encoded(bool (*keeps)(QStringView), bool asciiQuery) const;
    void findParts() const;
    bool isAscii() const;
    QStringView range(qsizetype start, qsizetype end) const;
    Forms& forms() const;

    QString m_text;
    // The parts, found by findParts() when first asked for.
    mutable qsizetype m_authorityStart = -1; // behind "://"
    mutable qsizetype m_authorityEnd = -1;
    mutable qsizetype m_hostStart = 0;
    mutable qsizetype m_hostEnd = 0;
    mutable qsizetype m_pathEnd = 0;
    mutable qsizetype m_queryStart = -1;    // behind "?"
    mutable qsizetype m_fragmentStart = -1; // behind "#"
    mutable bool m_found = true;            // the empty address has nothing to find
    mutable signed char m_ascii = 1;        // 1 or 0 once known, -1 before
    mutable std::unique_ptr<Forms> m_forms;
};

/**
 * The address as the page writes it: characters that code page 932 lacks are percent-encoded as
 * UTF-8, as browsers do, and a host holding any of them is written in its ASCII (punycode)
 * form, so that none of them turns into a "?" that would change where the link leads. In the
 * query every character beyond ASCII is percent-encoded as UTF-8, since a browser would send
 * the query of a Shift_JIS page in Shift_JIS. An ASCII address stays byte for byte.
 */
QString AddressForPage(const QString& url);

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
