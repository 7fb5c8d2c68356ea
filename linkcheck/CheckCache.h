#pragma once

#include "linkcheck/CheckJudge.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace zelm {

struct CachedResult
{
    qint64 checkedAt = 0; // seconds since the epoch
    CheckResult result;
    // What the archive said of a broken link when it was checked: its copy, or empty for none;
    // nothing when it was not asked.
    std::optional<QString> archived;
};

/** The first line of every cache file: what it is and which layout its lines have. */
inline constexpr char kCacheHeader[] = "zelm-check cache 1";

/** A cache line longer than this is skipped, its address checked anew. */
inline constexpr qsizetype kCacheLineLimit = 64 * 1024;

/** A result that no run has listed for this long is dropped from the cache. */
inline constexpr qint64 kCacheForgetsAfterSecs = 30 * 24 * 3600;

/**
 * The results of earlier checks, by address, kept in a small text file: the header line, then
 * one line per address with its fields separated by tabs (address, time checked, verdict,
 * status, reason, final address, 1 when every redirect was permanent, and for a broken link
 * whose archived copy was looked up the copy's address, or "-" for none). Tabs, line breaks and
 * backslashes inside a field are written as \t, \n, \r and \\, so that a field never splits.
 * The file is written safely and readable by its owner only; an interrupted run leaves the
 * last complete one.
 */
class CheckCache
{
public:
    /** Which of a file's results to take: by address and when it was checked. */
    using Keep = std::function<bool(const QString& url, qint64 checkedAt)>;

    /**
     * Reads the file; a missing file is an empty cache. A file without the header fails with
     * kNotOwnFile, and is then never written over. Only the results that keep, when given,
     * takes are held, so that what a run has no use for never fills its memory.
     */
    Result<> load(const QByteArray& nativePath, qint64 nowSecs, const Keep& keep = {});
    /**
     * Takes the lines of a cache file's bytes; fails with kNotOwnFile when the header is
     * missing. Lines with a
     * field out of shape, over kCacheLineLimit, or checked after nowSecs are skipped, and so
     * are those that keep refuses.
     */
    Result<> parse(QByteArrayView bytes, qint64 nowSecs, const Keep& keep = {});
    /** The file's bytes, header first, addresses in order. */
    QByteArray bytes() const;
    /** Writes the file anew. */
    Result<> save(const QByteArray& nativePath) const;

    std::optional<CachedResult> find(const QString& url) const;
    void insert(const QString& url, const CachedResult& result) { m_results.insert(url, result); }
    qsizetype size() const { return m_results.size(); }

private:
    QHash<QString, CachedResult> m_results;
};

} // namespace zelm
