#include "bookmarks/BookmarkExport.h"

#include "bookmarks/ShortcutWriter.h"
#include "pagegen/ShortcutStream.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace zelm {
namespace {

const QByteArray kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                         "<!-- This is an automatically generated file.\n"
                         "     It will be read and overwritten.\n"
                         "     DO NOT EDIT! -->\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                         "<TITLE>Bookmarks</TITLE>\n"
                         "<H1>Bookmarks</H1>\n"
                         "<DL><p>\n";

QByteArray indent(qsizetype depth)
{
    return QByteArray(4 * (std::min<qsizetype>(depth, kIndentedLevels) + 1), ' ');
}

// Writes the bookmark file as the entries come, opening and closing folders as the path of
// each entry leaves the last one's; the lister's order keeps each folder's entries together.
// The text goes to out a piece at a time.
class BookmarkWriter
{
public:
    explicit BookmarkWriter(const ExportSink& out) : m_sink(out) { m_out = kHead; }

    bool ok() const { return m_ok; }

    void add(const QStringList& folders, const QString& title, const QString& url, qint64 when)
    {
        qsizetype same = 0;
        while (same < m_open.size() && same < folders.size() && m_open[same] == folders[same])
            ++same;
        closeTo(same);
        for (qsizetype i = same; i < folders.size(); ++i) {
            m_out += indent(i) + "<DT><H3>" + text(TitleOfFileName(folders[i])) + "</H3>\n" +
                     indent(i) + "<DL><p>\n";
            m_open << folders[i];
        }
        const QByteArray time = QByteArray::number(when);
        m_out += indent(folders.size()) + "<DT><A HREF=\"" + text(url) + "\" ADD_DATE=\"" + time +
                 "\" LAST_MODIFIED=\"" + time + "\">" + text(TitleOfFileName(title)) + "</A>\n";
        if (m_out.size() >= kPiece)
            flush();
    }

    bool finish()
    {
        closeTo(0);
        m_out += "</DL><p>\n";
        flush();
        return m_ok;
    }

private:
    static QByteArray text(const QString& value) { return EscapeHtml(value).toUtf8(); }

    void closeTo(qsizetype depth)
    {
        while (m_open.size() > depth) {
            m_open.removeLast();
            m_out += indent(m_open.size()) + "</DL><p>\n";
        }
    }

    void flush()
    {
        if (m_ok && !m_out.isEmpty())
            m_ok = m_sink(m_out);
        m_out.resize(0); // keeps its room for the next piece
    }

    static constexpr qsizetype kPiece = 64 * 1024;
    const ExportSink& m_sink;
    QStringList m_open;
    QByteArray m_out;
    bool m_ok = true;
};

} // namespace

ListingResult ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                               const ExportSink& out)
{
    BookmarkWriter writer(out);
    StreamOptions options;
    options.everyFolder = true;
    options.modifiedTimes = true;
    const ListingResult listing = StreamShortcuts(
        favouritesFolder, {},
        [&](const StreamedShortcut& shortcut) {
            const QString* url = shortcut.url();
            if (!url) {
                if (leftOut)
                    leftOut(ReportedEntryPath(shortcut.entry), shortcut.read.error());
                return true;
            }
            QStringList folders = EntryParts(shortcut.entry);
            const QString name = folders.takeLast();
            // The title is the file's name alone: a "\" in a Linux name is no folder here.
            writer.add(folders, EntryTitleOf(name), *url, shortcut.modified);
            return writer.ok();
        },
        options);
    if (listing && writer.ok())
        writer.finish();
    return listing;
}

Result<QByteArray> ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut)
{
    QByteArray bookmarks;
    const ListingResult listing =
        ExportFavourites(favouritesFolder, leftOut, [&](QByteArrayView piece) {
            bookmarks += piece;
            return true;
        });
    if (!listing)
        return listing.failure();
    return bookmarks;
}

} // namespace zelm
