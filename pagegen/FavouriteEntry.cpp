#include "pagegen/FavouriteEntry.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>

#include <optional>

namespace zelm {
namespace {

const QString kHttp = QStringLiteral("http");

std::optional<QString> urlInLine(const QString& line)
{
    const qsizetype at = line.indexOf(kHttp);
    if (at < 0)
        return std::nullopt;
    return line.mid(at);
}

// The URL= line of the [InternetShortcut] section, for this fallback a line ending at CR LF,
// CR or LF. The section name is compared without regard to case, as Windows reads it.
std::optional<QString> urlFromShortcutSection(const QString& nativePath)
{
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();

    bool inSection = false;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QString line = DecodeAnsi(QByteArrayView(bytes).sliced(start, end - start));
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            inSection = trimmed.mid(1, trimmed.size() - 2)
                            .trimmed()
                            .compare(QLatin1String("InternetShortcut"), Qt::CaseInsensitive) == 0;
        } else if (inSection && line.startsWith(QLatin1String("URL="))) {
            return urlInLine(line);
        }
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

void SplitEntryPath(const QString& entryPath, FavouriteEntry& entry)
{
    const qsizetype b = entryPath.lastIndexOf(QLatin1Char('\\'));
    const QString name = b < 0 ? entryPath : entryPath.mid(b + 1);
    entry.EntryTitle = name.size() >= 4 ? name.left(name.size() - 4) : name;
    entry.EntryKind = b < 0 ? QStringLiteral("Favorites") : entryPath.left(b);
}

UrlOutcome ReadEntryUrl(const QString& favouritesFolder, const QString& entryPath,
                        FavouriteEntry& entry)
{
    const QString path = NativePath(favouritesFolder + QLatin1Char('\\') + entryPath);
    TextReader reader;
    if (!reader.open(path))
        return UrlOutcome::Failed;
    QString first;
    QString second;
    const bool hasSecond = reader.readLine(first) && reader.readLine(second);
    reader.close();

    if (hasSecond) {
        if (const auto url = urlInLine(second)) {
            entry.EntryUrl = *url;
            return UrlOutcome::Found;
        }
    }
    if (const auto url = urlFromShortcutSection(path)) {
        entry.EntryUrl = *url;
        return UrlOutcome::Found;
    }
    return hasSecond ? UrlOutcome::NoUrl : UrlOutcome::Failed;
}

} // namespace zelm
