#include "pagegen/FavouriteEntry.h"

#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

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

// The lines of a shortcut file for the section fallback: a line ends at CR LF, CR or LF. A file
// with a byte-order mark is read in the encoding it names (INI files may be UTF-16), any
// other in code page 932.
QStringList shortcutLines(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
        text = utf16.decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else {
        QStringList lines;
        qsizetype start = 0;
        while (start <= bytes.size()) {
            qsizetype end = start;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            lines << DecodeAnsi(QByteArrayView(bytes).sliced(start, end - start));
            if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
        return lines;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// The URL= line of the [InternetShortcut] section. The section name is compared without
// regard to case, as Windows reads it.
std::optional<QString> urlFromShortcutSection(const QByteArray& bytes)
{
    bool inSection = false;
    for (const QString& line : shortcutLines(bytes)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            inSection = trimmed.mid(1, trimmed.size() - 2)
                            .trimmed()
                            .compare(QLatin1String("InternetShortcut"), Qt::CaseInsensitive) == 0;
        } else if (inSection && line.startsWith(QLatin1String("URL="))) {
            return urlInLine(line);
        }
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
                        FavouriteEntry& entry, const QByteArray& nativePath, int* failure)
{
    const QByteArray path =
        nativePath.isEmpty()
            ? QFile::encodeName(NativePath(favouritesFolder + QLatin1Char('\\') + entryPath))
            : QFile::encodeName(NativePath(favouritesFolder)) + '/' + nativePath;
    // One bounded read of the whole file serves both the second line and the section.
    const ReadResult file = ReadRegularFile(path, kShortcutReadLimit);
    if (file.error != 0) {
        if (failure)
            *failure = file.error;
        return UrlOutcome::Failed;
    }
    qsizetype pos = 0;
    QByteArrayView first;
    QByteArrayView second;
    const bool hasSecond = NextLine(file.bytes, pos, first) && NextLine(file.bytes, pos, second);
    if (hasSecond) {
        if (const auto url = urlInLine(DecodeAnsi(second))) {
            entry.EntryUrl = *url;
            return UrlOutcome::Found;
        }
    }
    if (const auto url = urlFromShortcutSection(file.bytes)) {
        entry.EntryUrl = *url;
        return UrlOutcome::Found;
    }
    if (hasSecond)
        return UrlOutcome::NoUrl;
    if (failure)
        *failure = kNoSecondLine;
    return UrlOutcome::Failed;
}

} // namespace zelm
