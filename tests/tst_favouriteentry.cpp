/*
 * Checks how SplitEntryPath turns a backslash-separated entry path into the title and kind of a
 * FavouriteEntry. One test runs a table of single paths; the other two pass the same entry through
 * several calls, since a caller may reuse it and no value may leak from one path into the next.
 * The entry is an in-out argument, so the tests compare its fields after each call.
 */
#include "pagegen/FavouriteEntry.h"

#include <QTest>

using namespace zelm;

class TestFavouriteEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitEntryPath_data();
    void splitEntryPath();
    void shortNameDoesNotInheritThePreviousEntry();
    void eachEntryHasItsOwnKind();
};

void TestFavouriteEntry::splitEntryPath_data()
{
    QTest::addColumn<QString>("entryPath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kind");

    QTest::newRow("in the folder itself") << "Site.url"
                                          << "Site"
                                          << "Favorites";
    QTest::newRow("one folder down") << "News\\Site.url"
                                     << "Site"
                                     << "News";
    QTest::newRow("two folders down") << "News\\Local\\Site.url"
                                      << "Site"
                                      << "News\\Local";
    // The cut goes by count and not by extension: "Notes.txt1" has ten characters, so the first
    // six, "Notes.", remain as the title.
    QTest::newRow("last four characters dropped unseen") << "Notes.txt1"
                                                         << "Notes."
                                                         << "Favorites";
    // Taking four characters from ".url" leaves an empty title, while the folder still gives the
    // kind.
    QTest::newRow("name of exactly four characters") << "News\\.url"
                                                     << ""
                                                     << "News";
    QTest::newRow("name shorter than four keeps itself") << "url"
                                                         << "url"
                                                         << "Favorites";
    // The last backslash parts folder from name, so the kind keeps the inner one. The length test
    // applies to the name alone: "url" has three characters and is not cut, however long the whole
    // path is.
    QTest::newRow("short name in a folder") << "A\\B\\url"
                                            << "url"
                                            << "A\\B";
    QTest::newRow("Japanese names") << "ニュース\\日本語のサイト.url"
                                    << "日本語のサイト"
                                    << "ニュース";
}

void TestFavouriteEntry::splitEntryPath()
{
    QFETCH(QString, entryPath);
    QFETCH(QString, title);
    QFETCH(QString, kind);
    // The old texts differ from every expected value, so a field left unwritten shows up. The URL
    // must come through unchanged, as it is not part of the path.
    FavouriteEntry entry{"u", "old title", "old kind"};
    SplitEntryPath(entryPath, entry);
    QCOMPARE(entry.EntryTitle, title);
    QCOMPARE(entry.EntryKind, kind);
    QCOMPARE(entry.EntryUrl, QStringLiteral("u"));
}

void TestFavouriteEntry::shortNameDoesNotInheritThePreviousEntry()
{
    FavouriteEntry entry;
    SplitEntryPath(QStringLiteral("News\\Long name.url"), entry);
    // The title is "Long name" at this point; a short name that merely skipped the cut without
    // storing itself would leave that text in place.
    SplitEntryPath(QStringLiteral("url"), entry);
    QCOMPARE(entry.EntryTitle, QStringLiteral("url"));
    QCOMPARE(entry.EntryKind, QStringLiteral("Favorites"));
}

void TestFavouriteEntry::eachEntryHasItsOwnKind()
{
    // One entry struct serves a whole run, entry after entry, as in the Create command.
    const QStringList paths = {"A\\x.url", "A\\y.url", "AB\\z.url", "A\\B\\w.url",
                               "A\\v.url", "u.url",    "A\\t.url"};
    // "AB" after "A" catches a comparison by prefix, "A" after "A\\B" a kind that stays too deep,
    // and "A" after "Favorites" a fallback that sticks.
    const QStringList kinds = {"A", "A", "AB", "A\\B", "A", "Favorites", "A"};
    FavouriteEntry entry;
    QStringList seen;
    for (const QString& path : paths) {
        SplitEntryPath(path, entry);
        seen << entry.EntryKind;
    }
    QCOMPARE(seen, kinds);
}

// Makes a main() with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestFavouriteEntry)
#include "tst_favouriteentry.moc"
