#pragma once

#include "bookmarks/BookmarkFile.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zelm {

/** What a bookmark source is, told by its content, not its name. */
enum class SourceKind
{
    Export,        // the bookmarks HTML file the browsers export
    ChromiumJson,  // a Chromium-family profile's "Bookmarks"
    FirefoxPlaces, // a Firefox-family profile's "places.sqlite"
    FirefoxBackup, // a Firefox-family bookmark backup: .json, or .jsonlz4 as the profile keeps
    Unknown,
};

SourceKind KindOfSource(const QByteArray& bytes);

/**
 * A Chromium-family "Bookmarks" file: the roots bookmark_bar, other and synced, each a folder
 * under its own name ("Bookmarks bar", "Other bookmarks", "Mobile bookmarks"), with their nested
 * folder and url nodes. A failure, with the reason, for a file that is no such JSON.
 */
Result<BookmarkTree> ParseChromiumBookmarks(QByteArray bytes);

/**
 * A Firefox-family "places.sqlite": the bookmarks of the menu, toolbar, other and mobile roots
 * ("Bookmarks Menu", "Bookmarks Toolbar", "Other Bookmarks", "Mobile Bookmarks"); tags and
 * separators are left out. The database and its write-ahead log are copied to a private folder
 * first and read there, so a running browser's locks do not matter, its latest committed
 * bookmarks are included, and its files are never written, locked or changed. The database's
 * bytes are those already read from nativePath; its log is read from beside it.
 */
Result<BookmarkTree> ReadFirefoxPlaces(const QByteArray& database, const QByteArray& nativePath);

/**
 * A Firefox-family bookmark backup: the JSON of "Backup…" (bookmarks-*.json), or the profile's
 * own daily one compressed ("mozLz40\0", the length, one LZ4 block: bookmarks-*.jsonlz4). The
 * same roots as places.sqlite, tags and separators left out. A failure, with the reason, for a
 * file that is no such backup.
 */
Result<BookmarkTree> ParseFirefoxBackup(QByteArray bytes);

/** A bookmark store found in a home folder. */
struct BrowserStore
{
    QString browser; // "firefox", "chromium", "chrome", "edge", "brave", "vivaldi", ...; a
                     // Firefox-family profile's newest backup as "firefox-backup" and so on
    QString profile; // its name in the browser
    QString path;    // the store itself
    bool isDefault = false;
};

/**
 * The bookmark stores of the usual places in home: Firefox-family profiles.ini profiles
 * (the default is the [Install…] section's Default=, else the profile with Default=1) and the
 * Chromium-family Default and "Profile N" folders under .config (the default is Local State's
 * last used profile, else Default), Opera's one profile among them; and each Firefox-family
 * profile's newest bookmark backup. profiles.ini and Local
 * State are read as every input is: regular files only, within a bound, never waited for.
 */
std::vector<BrowserStore> FindBrowserStores(const QString& home);

/** One [section] of an INI file such as profiles.ini, its keys as first given. */
struct IniSection
{
    QString name;
    QHash<QString, QString> values;
};

/** The sections of an INI file's bytes, in order; lines outside any section are left out. */
std::vector<IniSection> ParseIni(const QByteArray& bytes);

/** The default store of a browser named as KnownBrowsers names it, under home. */
std::optional<BrowserStore> DefaultStore(const QString& browser, const QString& home);

/**
 * Reads a source of the kind KindOfSource told of its bytes into the tree: the bytes, and the
 * file's path for places.sqlite, whose write-ahead log lies beside it.
 */
Result<BookmarkTree> ReadBookmarkSource(SourceKind kind, QByteArray bytes,
                                        const QByteArray& nativePath);

/** The browser names FindBrowserStores knows, for the command line. */
QStringList KnownBrowsers();

/**
 * The file a source names: itself, or for a browser's name that names no file here, the store
 * of that browser's default profile under home. Fails, in words, when it has none.
 */
Result<QString> SourceFileOf(const QString& source, const QString& home);

/**
 * The bookmarks of a source file, whatever kind its bytes show it to be (an export, a Bookmarks
 * file, places.sqlite, a Firefox backup), read within kSourceReadLimit. Fails, in words that
 * name the file, for a file that cannot be read, is none of these, or cannot be parsed.
 */
Result<BookmarkTree> ReadBookmarksOf(const QString& sourcePath);

} // namespace zelm
