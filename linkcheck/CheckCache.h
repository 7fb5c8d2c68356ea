#pragma once

#include "cli/LinkChecker.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace zelm {

struct CachedResult
{
    qint64 checkedAt = 0; // seconds since the epoch
    CheckResult result;
};

/**
 * The results of earlier checks, by address, kept in a small text file: one line per address,
 * its fields separated by tabs (address, time checked, outcome, status, reason, final address).
 * The file is written safely, so an interrupted run leaves the last complete one.
 */
class CheckCache
{
public:
    /** Reads the file; a missing file is an empty cache. False, with the reason, otherwise. */
    bool load(const QByteArray& nativePath, int& error);
    /** Writes the file anew; 0 or the reason. */
    int save(const QByteArray& nativePath) const;

    std::optional<CachedResult> find(const QString& url) const;
    void insert(const QString& url, const CachedResult& result) { m_results.insert(url, result); }
    qsizetype size() const { return m_results.size(); }

private:
    QHash<QString, CachedResult> m_results;
};

} // namespace zelm
