#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace zelm {

/** A bookmark folder as a browser's bookmark export holds it. */
struct BookmarkFolder
{
    struct Bookmark
    {
        QString title;
        QString href;
    };

    QString name;
    std::vector<Bookmark> bookmarks;
    std::vector<BookmarkFolder> folders;
};

/**
 * Reads a "Netscape bookmark file", as Chromium- and Firefox-family browsers export their
 * bookmarks: <DT><H3> opens a folder whose <DL> holds its children, <DT><A HREF=...> is a
 * bookmark. The charset comes from the META line, UTF-8 when there is none; entities in titles
 * and addresses are decoded. The root holds what the outermost list holds.
 */
BookmarkFolder ParseBookmarkFile(const QByteArray& bytes);

/** Decodes the HTML character references of a text (&amp;, &#39;, &#x263A; and the like). */
QString DecodeEntities(const QString& text);

} // namespace zelm
