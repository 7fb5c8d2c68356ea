#include "cli/CheckCache.h"

#include "platform/FileAccess.h"

#include <QList>

#include <cerrno>

namespace zelm {
namespace {

constexpr qint64 kCacheLimit = 256 * 1024 * 1024;

const char* kindName(CheckResult::Kind kind)
{
    switch (kind) {
    case CheckResult::Kind::Works:
        return "works";
    case CheckResult::Kind::Moved:
        return "moved";
    case CheckResult::Kind::Broken:
        return "broken";
    }
    return "works";
}

std::optional<CheckResult::Kind> kindNamed(const QByteArray& name)
{
    for (const CheckResult::Kind kind :
         {CheckResult::Kind::Works, CheckResult::Kind::Moved, CheckResult::Kind::Broken}) {
        if (name == kindName(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace

bool CheckCache::load(const QByteArray& nativePath, int& error)
{
    m_results.clear();
    const ReadResult read = ReadRegularFile(nativePath, kCacheLimit);
    if (read.error == ENOENT)
        return true;
    if (read.error != 0) {
        error = read.error;
        return false;
    }
    for (const QByteArray& line : read.bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 6)
            continue; // not a line this program wrote
        bool timeOk = false;
        CachedResult cached;
        cached.checkedAt = fields.at(1).toLongLong(&timeOk);
        const std::optional<CheckResult::Kind> kind = kindNamed(fields.at(2));
        if (!timeOk || !kind)
            continue;
        cached.result.kind = *kind;
        cached.result.status = fields.at(3).toInt();
        cached.result.reason = QString::fromUtf8(fields.at(4));
        cached.result.finalUrl = QUrl::fromEncoded(fields.at(5));
        m_results.insert(QString::fromUtf8(fields.at(0)), cached);
    }
    return true;
}

int CheckCache::save(const QByteArray& nativePath) const
{
    QByteArray bytes;
    for (auto it = m_results.constBegin(); it != m_results.constEnd(); ++it) {
        const CachedResult& cached = it.value();
        bytes += it.key().toUtf8() + '\t' + QByteArray::number(cached.checkedAt) + '\t' +
                 kindName(cached.result.kind) + '\t' + QByteArray::number(cached.result.status) +
                 '\t' + cached.result.reason.toUtf8() + '\t' + cached.result.finalUrl.toEncoded() +
                 '\n';
    }
    return WriteFileSafely(nativePath, bytes);
}

std::optional<CachedResult> CheckCache::find(const QString& url) const
{
    const auto it = m_results.constFind(url);
    if (it == m_results.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace zelm
