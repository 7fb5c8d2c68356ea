#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelm {

/** The longest address a bookmark keeps, in UTF-16 units; a longer one is refused. */
inline constexpr qsizetype kMaxBookmarkAddress = 64 * 1024;

/**
 * Bookmarks and their folders as a browser keeps them. The folders lie flat, each after its
 * parent, so that no depth of nesting costs stack: folder 0 is the root.
 */
struct BookmarkTree
{
    struct Bookmark
    {
        QString title;
        QString href;
    };
    struct Folder
    {
        QString name;
        int parent = -1;
        std::vector<int> children;
        std::vector<Bookmark> bookmarks;
    };

    std::vector<Folder> folders{Folder{}};
    /** Bookmarks the store holds that the tree leaves out, each told of in problems. */
    int refused = 0;
    QStringList problems;

    /** Adds a folder below parent; its index. */
    int addFolder(int parent, const QString& name);
    /** All bookmarks of the tree. */
    qsizetype bookmarkCount() const;
};

/**
 * Reads a "Netscape bookmark file", as Chromium- and Firefox-family browsers export their
 * bookmarks: <DT><H3> opens a folder whose <DL> holds its children, <DT><A HREF=...> is a
 * bookmark. The encoding comes from a byte-order mark or a META element's charset, UTF-8 when
 * there is neither; a ">" inside a quoted attribute is part of its value; entities in titles and
 * addresses are decoded; comments are skipped. An <H3> names the list that follows it, at the
 * top as well (Safari writes no outer list); an <A> left open ends at the next item. The root
 * holds what the outermost list holds.
 */
BookmarkTree ParseBookmarkFile(const QByteArray& bytes);

/** Decodes the HTML character references of a text (&amp;, &#39;, &#x263A; and the like). */
QString DecodeEntities(const QString& text);

} // namespace zelm
