/*
 * Turns check results into tab-separated text and back, so that a later run can take them instead
 * of asking again. load reads the file and hands its bytes to parse, which tests the header and
 * gives each line to parseLine; what the caller's filter takes lands in the hash that find and
 * bytes read. save goes the other way, writing what bytes builds. The layout is known to both
 * parseLine and bytes, so a change to one needs the same change in the other.
 */
#include "linkcheck/CheckCache.h"

#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cerrno>

namespace zelm {
namespace {

constexpr qint64 kCacheLimit = 256 * 1024 * 1024;
constexpr int kFieldCount = 7;
constexpr int kMostFields = 8; // the archived copy, for a broken link that asked for one
// Stands for a copy that was asked for and not found. It keeps an empty archived apart from an
// unset one, for which no eighth field is written.
const QByteArray kNoCopy = "-";

QByteArray escaped(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes escaped: a backslash and the letter t, two bytes, become one tab. Any other letter after
// a backslash, or a backslash that ends the field, gives nothing, and parseLine then drops the
// whole line.
std::optional<QByteArray> unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::optional<qint64> number(QByteArrayView field, qint64 most)
{
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the conversion cannot
    // overflow. The digit test also refuses signs and blanks.
    if (field.isEmpty() || field.size() > 18 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const qint64 value = field.toLongLong();
    if (value > most)
        return std::nullopt;
    return value;
}

// One line of the file, or nothing when any field is out of shape.
std::optional<std::pair<QString, CachedResult>> parseLine(QByteArrayView line, qint64 nowSecs)
{
    std::array<QByteArrayView, kMostFields> fields;
    int count = 0;
    // The <= lets an empty last field count: "a" and a tab have size 2, so start goes 0, 2, 3 and
    // two fields are found.
    for (qsizetype start = 0; start <= line.size(); ++count) {
        // Tested before the store below, since a ninth field would be written past the end of the
        // array.
        if (count == kMostFields)
            return std::nullopt;
        qsizetype tab = line.indexOf('\t', start);
        if (tab < 0)
            tab = line.size();
        fields[size_t(count)] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    if (count < kFieldCount)
        return std::nullopt;
    const std::optional<QByteArray> url = unescaped(fields[0]);
    const std::optional<qint64> checkedAt = number(fields[1], nowSecs); // never from the future
    const std::optional<CheckResult::Kind> kind = KindNamed(QString::fromLatin1(fields[2]));
    const std::optional<qint64> status = number(fields[3], 999);
    const std::optional<QByteArray> reason = unescaped(fields[4]);
    const std::optional<QByteArray> finalUrl = unescaped(fields[5]);
    if (!url || url->isEmpty() || !checkedAt || !kind || !status || !reason || !finalUrl ||
        (fields[6] != "0" && fields[6] != "1"))
        return std::nullopt;
    CachedResult cached;
    cached.checkedAt = *checkedAt;
    cached.result.kind = *kind;
    cached.result.status = int(*status);
    cached.result.reason = QString::fromUtf8(*reason);
    cached.result.finalUrl = QUrl::fromEncoded(*finalUrl);
    cached.result.permanent = fields[6] == "1";
    // Has no field in the file: it is derived from the status, and 0 reads back as unanswered. The
    // time taken is not kept either and stays 0.
    cached.result.answered = *status != 0;
    if (count == kMostFields) {
        // Only a broken link has a copy looked up, and a copy is a web address.
        const std::optional<QByteArray> copy = unescaped(fields[7]);
        if (!copy || *kind != CheckResult::Kind::Broken ||
            (*copy != kNoCopy && !copy->startsWith("http://") && !copy->startsWith("https://")))
            return std::nullopt;
        cached.archived = *copy == kNoCopy ? QString() : QString::fromUtf8(*copy);
    }
    return std::make_pair(QString::fromUtf8(*url), cached);
}

} // namespace

Result<> CheckCache::load(const QByteArray& nativePath, qint64 nowSecs, const Keep& keep)
{
    // Emptied before the read, so that a missing or unreadable file does not leave results of an
    // earlier load behind.
    m_results.clear();
    const Result<QByteArray> read = ReadRegularFile(nativePath, kCacheLimit);
    if (!read)
        return read.error() == ENOENT ? Result<>() : read.failure();
    return parse(*read, nowSecs, keep);
}

Result<> CheckCache::parse(QByteArrayView bytes, qint64 nowSecs, const Keep& keep)
{
    m_results.clear();
    const QByteArrayView header(kCacheHeader);
    // The header must end its line, so "zelm-check cache 12" is refused although it starts alike.
    // The header alone, with no line break, passes as an empty cache.
    if (!bytes.startsWith(header) || (bytes.size() > header.size() && bytes[header.size()] != '\n'))
        return Fail(kNotOwnFile);
    for (qsizetype start = header.size() + 1; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (end - start <= kCacheLineLimit) {
            auto entry = parseLine(bytes.sliced(start, end - start), nowSecs);
            // When an address has two lines, the later one that passes wins, since insert replaces
            // the value held.
            if (entry && (!keep || keep(entry->first, entry->second.checkedAt)))
                m_results.insert(entry->first, entry->second);
        }
        start = end + 1;
    }
    return {};
}

QByteArray CheckCache::bytes() const
{
    // QHash keeps no order of its own; sorting makes equal contents give equal bytes.
    QList<QString> urls = m_results.keys();
    std::sort(urls.begin(), urls.end());
    QByteArray out = QByteArray(kCacheHeader) + '\n';
    for (const QString& url : urls) {
        const CachedResult& cached = m_results[url];
        out += escaped(url.toUtf8()) + '\t' + QByteArray::number(cached.checkedAt) + '\t' +
               KindName(cached.result.kind).toLatin1() + '\t' +
               QByteArray::number(cached.result.status) + '\t' +
               escaped(cached.result.reason.toUtf8()) + '\t' +
               escaped(cached.result.finalUrl.toEncoded()) + '\t' +
               (cached.result.permanent ? '1' : '0');
        // Set archived on broken results only, and to a web address or empty: parseLine refuses an
        // eighth field on any other line, and the whole result would be lost at the next load.
        if (cached.archived)
            out +=
                '\t' + (cached.archived->isEmpty() ? kNoCopy : escaped(cached.archived->toUtf8()));
        out += '\n';
    }
    return out;
}

Result<> CheckCache::save(const QByteArray& nativePath) const
{
    SafeWriteOptions options;
    options.ownerOnly = true; // addresses may hold a user name and password
    return WriteFileSafely(nativePath, bytes(), options);
}

std::optional<CachedResult> CheckCache::find(const QString& url) const
{
    const auto it = m_results.constFind(url);
    if (it == m_results.constEnd())
        return std::nullopt;
    // A copy: a caller that changes it has to insert it again for the cache to hold the change.
    return *it;
}

} // namespace zelm
