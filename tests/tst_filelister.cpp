/*
 * Runs ListFiles over real folder trees in a temporary directory and checks which files reach the
 * list, in which order, and how a walk ends on errors, links or a stop request. Each test builds
 * its tree below root(), calls ListFiles with a ListTarget that records what it is told, and
 * compares the items, the folders reported and the result. The expected items show the central
 * rule: files come from the root itself and from folders without subfolders. init() supplies a new
 * directory for each run and cleanup() empties it, so tests share no files.
 */
#include "Fixture.h"
#include "listing/FileLister.h"
#include "platform/SystemError.h"

#include <QTest>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace zelm;

namespace {

// Records what the lister does to its list, in order.
class RecordingList final : public ListTarget
{
public:
    // Items hold the shown text and nativePaths the file's own bytes, at the same index, so a test
    // can tell apart two names that look alike.
    QStringList items;
    QList<QByteArray> nativePaths;
    QStringList calls;
    bool visible = true;

    void Clear() override
    {
        items.clear();
        nativePaths.clear();
        calls << "Clear";
    }
    void AddItem(const ListedEntry& entry) override
    {
        items << entry.path;
        nativePaths << entry.nativePath;
        // A run of additions is noted once, so a test can compare the order of calls without
        // knowing how many files were listed.
        if (calls.isEmpty() || calls.last() != "AddItem")
            calls << "AddItem";
    }
    void SetVisible(bool v) override
    {
        visible = v;
        calls << (v ? "Show" : "Hide");
    }
};

// A list that wants no more once it holds its first item.
class FirstItemList final : public ListTarget
{
public:
    QStringList items;
    void Clear() override {}
    void AddItem(const ListedEntry& entry) override { items << entry.path; }
    void SetVisible(bool) override {}
    // Turns true with the first AddItem, so the lister has to ask again after adding and not just
    // at the start.
    bool Stopped() const override { return !items.isEmpty(); }
};

// Everything one walk leaves behind: what the list received, which folders were reported, and how
// it ended.
struct Listing
{
    RecordingList list;
    QStringList walked; // the folders the lister reported, in order
    ListingResult result;
};

// Runs a walk with a recording list. The root length is derived from the same root text that is
// walked, as the shown paths are relative to it: with R as root, R/A/b.url becomes "A\\b.url".
Listing list(const QString& root, const QString& suffix = QStringLiteral("url"))
{
    Listing out;
    out.result = ListFiles(out.list, root, suffix, RootLengthOf(root),
                           [&](const QString& folder) { out.walked << folder; });
    return out;
}

// Writes the same small shortcut under each name and stops at the first failure. Names are
// relative to the root and may contain folders, so "A/B/c.url" also brings A and B into being.
[[nodiscard]] bool touch(const QString& root, const QStringList& files)
{
    for (const QString& file : files) {
        if (!test::writeBytes(root, file, test::shortcut("http://x/")))
            return false;
    }
    return true;
}

} // namespace

class TestFileLister : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace() destroys any earlier directory object first, which removes its files, and then
        // makes a directory under a unique name.
        m_dir.emplace(QDir::tempPath() + QStringLiteral("/zelm-lister-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }
    void cleanup();
    void listsRootAndLeafFoldersOnly();
    void comparesTheLastThreeCharacters_data();
    void comparesTheLastThreeCharacters();
    void namesComeInAStableOrder();
    void namesThatTieComeByTextThenBytes();
    void aLargeFolderComesWhollyInOrder();
    void emptyRootEndsEmptyAndVisible();
    void leafWithoutMatchesStillShowsInTheCaption();
    void missingRootFailsBeforeTheListIsTouched();
    void unreadableFolderEndsTheWalk();
    void linkLoopIsNotFollowed();
    void aStoppedListEndsTheWalk();
    void linkToAnotherFolderIsWalked();
    void rootWithTrailingSeparator_data();
    void rootWithTrailingSeparator();

private:
    // R is not made by init(); it exists once a test writes below it or calls mkpath. That is what
    // lets the missing-root test run without any preparation.
    QString root() const { return m_dir->path() + QStringLiteral("/R"); }
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

// Qt Test calls this after each test function, also when a check in it failed, so it cannot assume
// which folders exist. The results are ignored because A is absent in many tests.
void TestFileLister::cleanup()
{
    // A test may leave a folder without rights; give them back so the folder can go.
    QFile::setPermissions(root() + QStringLiteral("/A"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(root()).removeRecursively();
}

void TestFileLister::listsRootAndLeafFoldersOnly()
{
    QVERIFY(touch(root(), {"a.url", "A/b.url", "A/B/c.url", "C/d.url"}));
    const Listing l = list(root());
    QVERIFY(l.result.ok());
    // A/b.url is left out because A has the subfolder B, while a.url is listed although the root
    // has subfolders too. A is still walked, being on the way to B.
    QCOMPARE(l.list.items, (QStringList{"a.url", "A\\B\\c.url", "C\\d.url"}));
    QCOMPARE(l.walked, (QStringList{root(), root() + "/A", root() + "/A/B", root() + "/C"}));
    // The list is emptied and hidden before the first item arrives and is shown again only after
    // the last one.
    QCOMPARE(l.list.calls, (QStringList{"Clear", "Hide", "AddItem", "Show"}));
}

void TestFileLister::comparesTheLastThreeCharacters_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("expected");
    // Letter case does not count, as on the file systems the shortcuts come from; only ASCII
    // letters fold, so a fullwidth "ＵＲＬ" is no shortcut.
    QTest::newRow("url") << "url"
                         << QStringList{"Mixed.Url", "myurl", "Site.url", "Site2.URL",
                                        "WEB-SLIC.URL"};
    QTest::newRow("tml") << "tml" << QStringList{"a.tml", "Page.html", "UPPER.HTML"};
}

// The three characters are compared without looking for a dot, so "myurl" counts as a match for
// "url" and "Page.html" for "tml". "Site.url" sorts before "Site2.URL" because the dot comes
// before the digit 2.
void TestFileLister::comparesTheLastThreeCharacters()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, expected);
    QVERIFY(touch(root(), {"Site.url", "Site2.URL", "WEB-SLIC.URL", "Mixed.Url", "myurl",
                           "Page.html", "UPPER.HTML", "a.tml", "notes.txt", "wide.ＵＲＬ"}));
    QCOMPARE(list(root(), suffix).list.items, expected);
}

void TestFileLister::namesComeInAStableOrder()
{
    QVERIFY(touch(root(), {"b.url", "_x.url", "A.url", "a2.url", "Z/z.url", "m/m.url"}));
    // Sorting goes by upper case, which puts "_" after the letters: "_" is 5F and "B" is 42,
    // whereas "b" would be 62. For the same reason m precedes Z. The root's own files come before
    // those of its folders.
    QCOMPARE(list(root()).list.items,
             (QStringList{"A.url", "a2.url", "b.url", "_x.url", "m\\m.url", "Z\\z.url"}));
}

void TestFileLister::namesThatTieComeByTextThenBytes()
{
    // "a" and "A" share their upper case, so the text decides; the two Latin-1 names show
    // alike, so their bytes do. "é" upper-cases past every ASCII letter.
    QVERIFY(QDir().mkpath(root()));
    for (const QByteArray& name :
         {QByteArray("b.url"), QByteArray("a.url"), QByteArray("caf\xe9.url"),
          QByteArray("caf\xe8.url"), QByteArray("\xc3\xa9.url"), QByteArray("A.url")}) {
        const QByteArray path = QFile::encodeName(root()) + '/' + name;
        // The names go to the system as raw bytes, because a QString cannot carry the invalid
        // UTF-8 of the Latin-1 names. O_EXCL makes the test fail if two names fall together, as
        // "a" and "A" would on a file system that ignores case.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY2(fd >= 0, path.constData());
        ::close(fd);
    }
    const Listing l = list(root());
    QCOMPARE(l.list.items, (QStringList{"A.url", "a.url", "b.url", u"caf\uFFFD.url"_qs,
                                        u"caf\uFFFD.url"_qs, u"\u00e9.url"_qs}));
    // Places 3 and 4 are the two names with the same shown text; E8 sorts before E9, the reverse
    // of the order in which they were made.
    QCOMPARE(l.list.nativePaths.mid(3, 2),
             (QList<QByteArray>{QByteArray("caf\xe8.url"), QByteArray("caf\xe9.url")}));
}

void TestFileLister::aLargeFolderComesWhollyInOrder()
{
    // Enough names that the folder's own order differs from the sorted one at almost every place,
    // and long enough that the folder takes several reads of the listing.
    QStringList names;
    const QString padding(40, u'x');
    // 7919 shares no factor with 2000, so the remainders hit each number from 0 to 1999 exactly
    // once, in scattered order: 0, 1919, 1838 and so on. Four padded digits make the order of the
    // text equal to the order of the numbers.
    for (int i = 0; i < 2000; ++i)
        names << QStringLiteral("n%1%2.url")
                     .arg((i * 7919) % 2000, 4, 10, QLatin1Char('0'))
                     .arg(padding);
    QVERIFY(touch(root(), names));
    names.sort();
    QCOMPARE(list(root()).list.items, names);
}

void TestFileLister::emptyRootEndsEmptyAndVisible()
{
    QVERIFY(QDir().mkpath(root()));
    RecordingList target;
    // Stands for what an earlier listing left behind; it must be gone even though no file is found
    // to replace it.
    target.items << "old";
    const ListingResult result = ListFiles(target, root(), "url", RootLengthOf(root()), {});
    QVERIFY(result.ok());
    QVERIFY(target.items.isEmpty());
    QVERIFY(target.visible);
}

void TestFileLister::leafWithoutMatchesStillShowsInTheCaption()
{
    QVERIFY(touch(root(), {"A/readme.txt"}));
    const Listing l = list(root());
    QVERIFY(l.list.items.isEmpty());
    // The folder callback reports the folders entered and not the files found, so A appears here
    // with nothing listed from it.
    QCOMPARE(l.walked.last(), root() + "/A");
}

void TestFileLister::missingRootFailsBeforeTheListIsTouched()
{
    const Listing l = list(root());
    QVERIFY(!l.result.ok());
    QCOMPARE(l.result.path(), root());
    QVERIFY(l.result.error() != 0);
    // No Clear and no Hide: the root is checked before the list is changed, so a mistyped root
    // does not cost the user the listing already shown.
    QVERIFY(l.list.calls.isEmpty());
    QVERIFY(l.walked.isEmpty());
}

void TestFileLister::unreadableFolderEndsTheWalk()
{
    QVERIFY(touch(root(), {"0.url", "A/a.url", "B/b.url"}));
    // The temporary directory is open to its owner only, so the unprivileged run could not even
    // get as far as the root without this.
    QVERIFY(test::openToOthers(m_dir->path()));
    QVERIFY(QFile::setPermissions(root() + "/A", QFileDevice::Permissions()));
    // The superuser ignores permission bits, so the walk has to run without those rights for A to
    // be unreadable. The lambda reports by text because QCOMPARE returns without a value and
    // cannot be used in a function that returns a QString.
    const QString failure = test::asUnprivileged([this]() -> QString {
        const Listing l = list(root());
        if (l.result.ok() || l.result.path() != root() + "/A" || l.result.error() != EACCES)
            return "the walk did not fail at A: " + l.result.path();
        // Items found before the failure stay in the list: the root's file was added before A was
        // tried.
        if (l.list.items != QStringList{"0.url"}) // B was never reached
            return "listed " + l.list.items.join(u',');
        return l.list.visible ? QString() : QStringLiteral("the list stayed hidden");
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestFileLister::linkLoopIsNotFollowed()
{
    // Each link sits in a folder that otherwise holds only a file and points to a folder above it.
    // Such a link must not count as a subfolder either, or A and C would no longer be leaves and
    // their files would be missing.
    QVERIFY(touch(root(), {"A/a.url", "B/C/c.url"}));
    QVERIFY(QFile::link(root(), root() + "/A/back-to-root"));
    QVERIFY(QFile::link(root() + "/B", root() + "/B/C/back-to-B"));
    const Listing l = list(root());
    QVERIFY(l.result.ok());
    QCOMPARE(l.list.items, (QStringList{"A\\a.url", "B\\C\\c.url"}));
}

void TestFileLister::aStoppedListEndsTheWalk()
{
    QVERIFY(touch(root(), {"A/a.url", "B/b.url", "C/D/d.url", "E/e.url"}));
    FirstItemList target;
    QStringList walked;
    const ListingResult result =
        ListFiles(target, root(), QStringLiteral("url"), RootLengthOf(root()),
                  [&](const QString& folder) { walked << folder; });
    // Being stopped by the list is a normal end and not an error.
    QVERIFY(result.ok());
    QCOMPARE(target.items, (QStringList{"A\\a.url"}));
    // The root and A; no folder after the one that gave the item.
    QCOMPARE(walked, (QStringList{root(), root() + "/A"}));
}

void TestFileLister::linkToAnotherFolderIsWalked()
{
    QVERIFY(touch(m_dir->path(), {"elsewhere/e.url"}));
    QVERIFY(touch(root(), {"A/a.url"}));
    QVERIFY(QFile::link(m_dir->path() + "/elsewhere", root() + "/L"));
    // The target lies outside the root, and the item is shown under the link's name L and not
    // under "elsewhere".
    QCOMPARE(list(root()).list.items, (QStringList{"A\\a.url", "L\\e.url"}));
}

void TestFileLister::rootWithTrailingSeparator_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("slash") << "/";
    QTest::newRow("two slashes") << "//";
    QTest::newRow("backslash") << "\\";
}

// All the endings must give the same listing as the bare root. The root length excludes the
// separators, so both "R/" and "R//" count as long as "R"; otherwise the relative paths would lose
// characters or start with a separator.
void TestFileLister::rootWithTrailingSeparator()
{
    QFETCH(QString, ending);
    QVERIFY(touch(root(), {"a.url", "A/b.url"}));
    const Listing l = list(root() + ending);
    QVERIFY(l.result.ok());
    QCOMPARE(l.list.items, (QStringList{"a.url", "A\\b.url"}));
    QCOMPARE(l.walked.first(), root());
    QCOMPARE(RootLengthOf(root() + ending), int(root().size()));
}

QTEST_GUILESS_MAIN(TestFileLister)
#include "tst_filelister.moc"
