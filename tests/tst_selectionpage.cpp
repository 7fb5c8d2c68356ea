/*
 * Drives the page where a folder is searched for shortcuts and entries are picked, through a real
 * window and its widgets. A path in txtFolder enables cmdSearch, which fills lstFilePath; cmdAll,
 * cmdNot and cmdSelect set the ticks there, and cmdAdd appends the ticked entries to lstEdit,
 * which cmdDel empties. The tests check which buttons each step enables and what the two lists
 * then hold. Every test makes its own WindowFixture, whose desktop member gives the queued answers
 * to the folder dialog and gathers the warnings.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QUrl>

using namespace zelm;
using test::WindowFixture;

namespace {

QStringList ticked(const CheckList* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->isTicked(i))
            out << list->item(i);
    }
    return out;
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Ticks an entry as a user does from the keyboard: move to it, press space.
void tickByKeyboard(CheckList* list, int row)
{
    // keyClick() sends the key straight to the list, and space acts on the current entry, so the
    // row has to be made current first.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Space);
}

// Favourites with entries in the folder itself and in subfolders.
[[nodiscard]] bool writeFavourites(const WindowFixture& f)
{
    // The page lists the files of a folder before those of its subfolders, without regard to
    // letter case: row 0 is news.url, 1 Top.url, 2 News\Site.url and 3 Tech\Qt\Docs.url. The tests
    // rely on this order.
    for (const char* entry : {"News/Site.url", "news.url", "Top.url", "Tech/Qt/Docs.url"}) {
        if (!test::writeBytes(f.favourites(), QString::fromLatin1(entry),
                              test::shortcut("http://x/")))
            return false;
    }
    return true;
}

// The favourites above, the window open, and the favourites folder searched.
[[nodiscard]] bool openAndSearch(WindowFixture& f)
{
    // Stops at the first step that fails. The caller has to check the result, as a QVERIFY in here
    // could not end the test.
    if (!writeFavourites(f) || !f.open())
        return false;
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    return f.lstFilePath()->count() == 4;
}

} // namespace

// Some buttons stay enabled once they are, so each test starts with a fresh window; a shared one
// would hide a step that no longer enables them.
class TestSelectionPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderTextEnablesSearch_data();
    void folderTextEnablesSearch();
    void browseFillsTheFolderAndLocksIt();
    void browseCancelled();
    void typicalRunEnablesButtonsInOrder();
    void searchOfFolderWithoutShortcuts();
    void failedSearchReportsAndStaysUsable_data();
    void failedSearchReportsAndStaysUsable();
    void selectByText_data();
    void selectByText();
    void selectUnticksWhatDoesNotMatch();
    void clickInTheListEnablesAdd();
    void addAppendsTickedEntriesEveryTime();
    void deleteEmptiesTheChosenList();
    void newSearchKeepsTheChosenList();
    void listsMoreThanTheOldLimit();
    void theKeyboardAloneSearchesAndSelects();
    void aFolderFromTheHomeFolder();
    void aTildeBeforeANameIsNoHomeFolder();
    void aFolderDraggedFromAFileManager_data();
    void aFolderDraggedFromAFileManager();
    void uncheckedBoxesShowInEveryPalette_data();
    void uncheckedBoxesShowInEveryPalette();
};

// The pieces are typed on end: "C:" and "\Favorites" leave "C:\Favorites", which has both colon
// and backslash. A backslash alone is not enough, and a native path has to start with "/" or "~",
// so "home/u" does not count.
void TestSelectionPage::folderTextEnablesSearch_data()
{
    QTest::addColumn<QStringList>("typed"); // typed one after another
    QTest::addColumn<bool>("enabled");
    QTest::newRow("drive letter alone") << QStringList{"C:"} << false;
    QTest::newRow("drive and folder") << QStringList{"C:", "\\Favorites"} << true;
    QTest::newRow("backslash without colon") << QStringList{"Favorites\\News"} << false;
    QTest::newRow("full native path") << QStringList{"/home"} << true;
    QTest::newRow("relative native path") << QStringList{"home/u"} << false;
    QTest::newRow("the home folder") << QStringList{"~"} << true;
    QTest::newRow("below the home folder") << QStringList{"~/Favorites"} << true;
}

void TestSelectionPage::folderTextEnablesSearch()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, enabled);
    WindowFixture f;
    QVERIFY(f.open());
    for (const QString& text : typed)
        QTest::keyClicks(f.txtFolder(), text);
    QCOMPARE(f.button("cmdSearch")->isEnabled(), enabled);
    if (enabled) {
        // Deleting the text, even all of it, does not disable it again.
        f.txtFolder()->selectAll();
        QTest::keyClick(f.txtFolder(), Qt::Key_Backspace);
        QVERIFY(f.txtFolder()->text().isEmpty());
        QVERIFY(f.button("cmdSearch")->isEnabled());
    }
}

void TestSelectionPage::browseFillsTheFolderAndLocksIt()
{
    WindowFixture f;
    f.desktop.folderAnswers << QStringLiteral("/chosen/Favorites");
    QVERIFY(f.open());
    f.click("cmdFolder");
    QCOMPARE(f.desktop.folderCalls.size(), 1);
    QCOMPARE(f.desktop.folderCalls[0].prompt, QStringLiteral("フォルダを選択してください"));
    QCOMPARE(f.desktop.folderCalls[0].initialFolder, f.favourites());
    QCOMPARE(f.desktop.folderCalls[0].flags, 5);
    QCOMPARE(f.txtFolder()->text(), QStringLiteral("/chosen/Favorites"));
    // The path comes from the dialog and not from the keyboard, and enables the search all the
    // same.
    QVERIFY(f.button("cmdSearch")->isEnabled());
    QVERIFY(!f.txtFolder()->isEnabled());
    QTest::keyClicks(f.txtFolder(), "typed");
    QCOMPARE(f.txtFolder()->text(), QStringLiteral("/chosen/Favorites"));
}

void TestSelectionPage::browseCancelled()
{
    WindowFixture f;
    // An empty answer stands for a cancelled dialog; there is one for each of the two clicks.
    f.desktop.folderAnswers << QString() << QString();
    QVERIFY(f.open());
    f.click("cmdFolder");
    QCOMPARE(f.txtFolder()->text(), QStringLiteral("キャンセルされた。"));
    // The message takes the place of a path without looking like one, so it enables nothing.
    QVERIFY(!f.button("cmdSearch")->isEnabled());
    // Once enabled, a later cancel leaves "検索" enabled.
    f.txtFolder()->setEnabled(true);
    f.txtFolder()->setText(f.favourites());
    f.click("cmdFolder");
    QCOMPARE(f.txtFolder()->text(), QStringLiteral("キャンセルされた。"));
    QVERIFY(f.button("cmdSearch")->isEnabled());
}

void TestSelectionPage::typicalRunEnablesButtonsInOrder()
{
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    QVERIFY(f.open());
    // Gives the enabled buttons in this fixed order, so each comparison below also shows that no
    // other of them has come on.
    const auto enabled = [&] {
        QStringList out;
        for (const char* name :
             {"cmdSearch", "cmdAll", "cmdNot", "cmdSelect", "cmdAdd", "cmdDel", "cmdNext"}) {
            if (f.button(name)->isEnabled())
                out << QString::fromLatin1(name);
        }
        return out;
    };
    QCOMPARE(enabled(), QStringList{});
    f.txtFolder()->setText(f.favourites());
    QCOMPARE(enabled(), QStringList{"cmdSearch"});
    f.click("cmdSearch");
    QCOMPARE(enabled(), (QStringList{"cmdSearch", "cmdAll", "cmdNot"}));
    QCOMPARE(f.lstFilePath()->count(), 4);
    QVERIFY(ticked(f.lstFilePath()).isEmpty());
    f.click("cmdAll");
    QCOMPARE(enabled(), (QStringList{"cmdSearch", "cmdAll", "cmdNot", "cmdAdd"}));
    f.click("cmdNot");
    // With the ticks gone, cmdAdd goes off again.
    QCOMPARE(enabled(), (QStringList{"cmdSearch", "cmdAll", "cmdNot"}));
    // No entry holds an "x", so cmdSelect ticks nothing. It still enables cmdAdd, and adding
    // nothing still enables cmdDel and cmdNext.
    QTest::keyClicks(f.get<QLineEdit>("txtSearch"), "x");
    QCOMPARE(enabled(), (QStringList{"cmdSearch", "cmdAll", "cmdNot", "cmdSelect"}));
    f.click("cmdSelect");
    f.click("cmdAdd");
    QCOMPARE(enabled(), (QStringList{"cmdSearch", "cmdAll", "cmdNot", "cmdSelect", "cmdAdd",
                                     "cmdDel", "cmdNext"}));
    // The title ends in Tech/Qt, the folder of the last entry listed, and not in the favourites
    // folder itself.
    QCOMPARE(f.window->windowTitle(), "Zelmora " + f.favourites() + "/Tech/Qt");
}

void TestSelectionPage::searchOfFolderWithoutShortcuts()
{
    WindowFixture f;
    // A folder that is there but holds no shortcut gives a search without results, not a failure:
    // no warning, and the buttons come on as usual.
    QVERIFY(test::writeBytes(f.favourites(), "readme.txt", "x"));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 0);
    QVERIFY(f.lstFilePath()->isVisible());
    QVERIFY(f.button("cmdAll")->isEnabled());
    QVERIFY(f.button("cmdNot")->isEnabled());
    QVERIFY(f.desktop.warnings.isEmpty());
}

void TestSelectionPage::failedSearchReportsAndStaysUsable_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing folder") << "/no/such/Favorites";
    QTest::newRow("the cancel text") << "キャンセルされた。";
}

void TestSelectionPage::failedSearchReportsAndStaysUsable()
{
    QFETCH(QString, folder);
    WindowFixture f;
    // Starts from a full list, so the count of 0 further down shows that a failed search drops the
    // old entries.
    QVERIFY(openAndSearch(f));
    QCOMPARE(f.lstFilePath()->count(), 4);
    // The button is still on from the first search, so a text that would not enable it can be
    // searched for too.
    f.txtFolder()->setText(folder);
    f.click("cmdSearch");
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings[0].contains(folder), qPrintable(f.desktop.warnings[0]));
    QCOMPARE(f.lstFilePath()->count(), 0);
    QVERIFY(f.lstFilePath()->isVisible());
    QVERIFY(f.button("cmdSearch")->isEnabled());
    // And it works again once the folder is right.
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 4);
}

// The text is looked for as it stands in the whole entry, folders included; an empty text is part
// of every entry. The expected entries are in the order of the list.
void TestSelectionPage::selectByText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty text ticks every entry")
        << "" << QStringList{"news.url", "Top.url", "News\\Site.url", "Tech\\Qt\\Docs.url"};
    QTest::newRow("letter case counts") << "news" << QStringList{"news.url"};
    QTest::newRow("folder part included") << "Qt" << QStringList{"Tech\\Qt\\Docs.url"};
    // The literal is a single backslash, which parts folder and file in an entry, so just the
    // entries of the top folder lack it.
    QTest::newRow("backslash: entries in subfolders")
        << "\\" << QStringList{"News\\Site.url", "Tech\\Qt\\Docs.url"};
    QTest::newRow("full-width differs") << "Ｔｏｐ" << QStringList{};
    // T, p and u follow one another in Top.url, but with other characters between them.
    QTest::newRow("contiguous only") << "Tpu" << QStringList{};
}

void TestSelectionPage::selectByText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    WindowFixture f;
    QVERIFY(openAndSearch(f));
    // Any change enables "選択", also one that leaves the box empty.
    f.get<QLineEdit>("txtSearch")->setText(QStringLiteral("x"));
    f.get<QLineEdit>("txtSearch")->setText(text);
    f.click("cmdSelect");
    QCOMPARE(ticked(f.lstFilePath()), expected);
    // This holds for the rows that tick nothing as well: running cmdSelect is enough.
    QVERIFY(f.button("cmdAdd")->isEnabled());
}

// cmdSelect sets the ticks anew instead of adding to them: the row ticked by hand has no "Site" in
// it and loses its tick.
void TestSelectionPage::selectUnticksWhatDoesNotMatch()
{
    WindowFixture f;
    QVERIFY(openAndSearch(f));
    f.lstFilePath()->setTicked(3, true); // Top.url by hand
    f.get<QLineEdit>("txtSearch")->setText(QStringLiteral("Site"));
    f.click("cmdSelect");
    QCOMPARE(ticked(f.lstFilePath()), QStringList{"News\\Site.url"});
}

void TestSelectionPage::clickInTheListEnablesAdd()
{
    WindowFixture f;
    QVERIFY(openAndSearch(f));
    QVERIFY(!f.button("cmdAdd")->isEnabled());
    CheckList* list = f.lstFilePath();
    // The viewport is the part of the list that takes the mouse, and visualRect() gives its
    // coordinates; the click lands in the middle of row 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(f.button("cmdAdd")->isEnabled());
}

void TestSelectionPage::addAppendsTickedEntriesEveryTime()
{
    WindowFixture f;
    QVERIFY(openAndSearch(f));
    // All on and all off again leaves no tick and cmdAdd disabled, so what is added below comes
    // from the two keyboard ticks alone.
    f.click("cmdAll");
    f.click("cmdNot");
    tickByKeyboard(f.lstFilePath(), 1);
    tickByKeyboard(f.lstFilePath(), 3);
    f.click("cmdAdd");
    // The second click appends the same two again: duplicates are kept, and the ticks stay for a
    // further click.
    f.click("cmdAdd");
    QCOMPARE(items(f.lstEdit()),
             (QStringList{"Top.url", "Tech\\Qt\\Docs.url", "Top.url", "Tech\\Qt\\Docs.url"}));
    QCOMPARE(ticked(f.lstFilePath()), (QStringList{"Top.url", "Tech\\Qt\\Docs.url"}));

    // With nothing ticked the list stays, yet "削除" and "次へ→" are enabled.
    WindowFixture g;
    QVERIFY(writeFavourites(g));
    QVERIFY(g.open());
    g.txtFolder()->setText(g.favourites());
    g.click("cmdSearch");
    g.click("cmdAll");
    g.click("cmdNot");
    g.get<QLineEdit>("txtSearch")->setText(QStringLiteral("nothing matches"));
    g.click("cmdSelect");
    g.click("cmdAdd");
    QCOMPARE(g.lstEdit()->count(), 0);
    QVERIFY(g.button("cmdDel")->isEnabled());
    QVERIFY(g.button("cmdNext")->isEnabled());
}

void TestSelectionPage::deleteEmptiesTheChosenList()
{
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    QVERIFY(f.open());
    f.addAllFavourites();
    QCOMPARE(f.lstEdit()->count(), 4);
    f.click("cmdDel");
    QCOMPARE(f.lstEdit()->count(), 0);
    // Emptying the list takes cmdNext off, while cmdDel stays on with nothing left to delete.
    QVERIFY(!f.button("cmdNext")->isEnabled());
    QVERIFY(f.button("cmdDel")->isEnabled());
}

void TestSelectionPage::newSearchKeepsTheChosenList()
{
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    QVERIFY(f.open());
    f.addAllFavourites();
    // Written after the first search, so it can show up only if the folder is read again. The
    // chosen list keeps the four it had.
    QVERIFY(test::writeBytes(f.favourites(), "Later.url", test::shortcut("http://l/")));
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 5);
    QVERIFY(ticked(f.lstFilePath()).isEmpty());
    QCOMPARE(f.lstEdit()->count(), 4);
}

void TestSelectionPage::listsMoreThanTheOldLimit()
{
    WindowFixture f;
    const int count = 33000;
    QDir().mkpath(f.favourites());
    for (int i = 0; i < count; ++i) {
        // The numbers are padded to five digits, 7 giving 00007.url, so order by name is order by
        // number and 32999.url comes last.
        QFile file(f.favourites() + QStringLiteral("/%1.url").arg(i, 5, 10, QLatin1Char('0')));
        // An empty file will do, as the search lists it all the same. It is closed at the end of
        // each round, so the open files do not pile up.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(f.open());
    f.addAllFavourites();
    QCOMPARE(f.lstFilePath()->count(), count);
    QCOMPARE(f.lstEdit()->count(), count);
    QCOMPARE(f.lstEdit()->item(count - 1)->text(), QStringLiteral("32999.url"));
}

void TestSelectionPage::theKeyboardAloneSearchesAndSelects()
{
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    QVERIFY(f.open());
    // focusWidget() gives a widget only while one of the windows is active, so the test has to
    // wait for that.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.txtFolder()->setFocus();
    QTest::keyClicks(f.txtFolder(), f.favourites());
    QTest::keyClick(f.txtFolder(), Qt::Key_Return);
    QCOMPARE(f.lstFilePath()->count(), 4);
    // The focus is in the list: a key pressed next wipes no path.
    QCOMPARE(QApplication::focusWidget(), f.lstFilePath());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.txtFolder()->text(), f.favourites());
    // Enter in the search text runs 「選択」.
    f.get<QLineEdit>("txtSearch")->setFocus();
    QTest::keyClicks(f.get<QLineEdit>("txtSearch"), "Qt");
    // Key_Enter is the key of the number pad, Key_Return above the main one; both have to run the
    // button that goes with the box.
    QTest::keyClick(f.get<QLineEdit>("txtSearch"), Qt::Key_Enter);
    QCOMPARE(ticked(f.lstFilePath()), QStringList{"Tech\\Qt\\Docs.url"});
    // Enter in an empty folder box before any path enables nothing and runs nothing.
    WindowFixture fresh;
    QVERIFY(fresh.open());
    // cmdSearch has not been enabled in this window, and Return must not run it in spite of that.
    QTest::keyClick(fresh.txtFolder(), Qt::Key_Return);
    QCOMPARE(fresh.lstFilePath()->count(), 0);
    QVERIFY(fresh.desktop.warnings.isEmpty());
}

void TestSelectionPage::aFolderFromTheHomeFolder()
{
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    const QByteArray home = qgetenv("HOME");
    // HOME belongs to the whole process; the guard puts it back even when a check fails and
    // returns early.
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    // With HOME at the folder above the favourites, "~/" and the name of their folder lead to
    // favourites().
    qputenv("HOME", QFile::encodeName(f.dir.path()));
    QVERIFY(f.open());
    QTest::keyClicks(f.txtFolder(), "~/" + QFileInfo(f.favourites()).fileName());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 4);
    QCOMPARE(f.txtFolder()->text(), f.favourites()); // as it was opened, for 作成 too
}

void TestSelectionPage::aTildeBeforeANameIsNoHomeFolder()
{
    // "~bob" is another user's home in a shell, which Zelm does not look up; "~" typed first
    // has 検索 on, so 検索 must take the text as it stands, not as the home folder's "bob".
    WindowFixture f;
    // Here is where "~bob/x" would lead if "~" were simply replaced by HOME: "/home" and "bob/x"
    // make "/homebob/x". The shortcut in it would turn that mistake into a count of 1.
    QVERIFY(test::writeBytes(f.dir.path() + "/homebob/x", "a.url", test::shortcut("http://b/")));
    QVERIFY(QDir().mkpath(f.dir.path() + "/home"));
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    qputenv("HOME", QFile::encodeName(f.dir.path() + "/home"));
    QVERIFY(f.open());
    QTest::keyClicks(f.txtFolder(), "~bob/x");
    QVERIFY(f.button("cmdSearch")->isEnabled());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 0);
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings.first().contains(u"「~bob/x」"_qs),
             qPrintable(f.desktop.warnings.first()));
}

void TestSelectionPage::aFolderDraggedFromAFileManager_data()
{
    QTest::addColumn<QByteArrayList>("dragged"); // below the favourites, as their name bytes
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("taken"); // the box's text after, below the favourites; "-": kept
    QTest::addColumn<int>("found");     // what 検索 lists then
    // The 5 are the four favourites and the a.url which the test puts into the folder named in raw
    // bytes.
    QTest::newRow("a folder") << QByteArrayList{""} << true << "" << 5;
    // The second byte, 0x5c, is also the code of a backslash; it belongs to the name here and must
    // not split it.
    QTest::newRow("a code page 932 folder, as its escaped bytes")
        << QByteArrayList{"/\x95\x5c\x8c\x76\x8e\x5a"} << true << u"/表計算"_qs << 1;
    QTest::newRow("a file") << QByteArrayList{"/Top.url"} << true << "-" << 0;
    QTest::newRow("two folders") << QByteArrayList{"", "/News"} << true << "-" << 0;
    QTest::newRow("a folder on the disabled box") << QByteArrayList{""} << false << "-" << 0;
}

void TestSelectionPage::aFolderDraggedFromAFileManager()
{
    QFETCH(QByteArrayList, dragged);
    QFETCH(bool, enabled);
    QFETCH(QString, taken);
    QFETCH(int, found);
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    test::RawNames raw(f.favourites());
    QVERIFY(raw.write("\x95\x5c\x8c\x76\x8e\x5a/a.url", test::shortcut("http://sjis/")));
    QVERIFY(f.open());
    // A path that no row drags, so a box left alone can be told from one that took the drop.
    f.txtFolder()->setText("/before");
    f.txtFolder()->setEnabled(enabled);
    // As a file manager drags: the addresses, their bytes escaped, and the same as text.
    QMimeData data;
    QList<QUrl> urls;
    // toPercentEncoding("/") keeps the slashes and escapes what an address cannot hold: byte 0x95
    // becomes %95 and 0x5c becomes %5C.
    for (const QByteArray& below : dragged)
        urls << QUrl::fromEncoded(
            "file://" + (QFile::encodeName(f.favourites()) + below).toPercentEncoding("/"));
    data.setUrls(urls);
    // A line edit takes dropped text by itself, so in the rows that keep the old path this text
    // has to be turned away along with the addresses.
    data.setText(QString::fromLatin1(urls.first().toEncoded()));
    const QPoint at = f.txtFolder()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.txtFolder(), &enter);
    QCOMPARE(enter.isAccepted(), taken != "-");
    // Sent even after a refused enter event, to show that the drop itself changes nothing either.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.txtFolder(), &drop);
    QCOMPARE(f.txtFolder()->text(),
             taken == "-" ? QStringLiteral("/before") : f.favourites() + taken);
    if (taken == "-")
        return;
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), found);
}

void TestSelectionPage::uncheckedBoxesShowInEveryPalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor("#efefef") << QColor("#ffffff") << QColor("#000000");
    // As GNOME's Adwaita-dark gives it through the GTK platform theme.
    QTest::newRow("dark") << QColor("#353535") << QColor("#2d2d2d") << QColor("#eeeeec");
}

void TestSelectionPage::uncheckedBoxesShowInEveryPalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    WindowFixture f;
    QVERIFY(writeFavourites(f));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    CheckList* list = f.lstFilePath();
    QPalette palette = list->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Button, window);
    list->setPalette(palette);
    // A selected or current entry may be painted with a highlight or a frame, which could pass for
    // the outline of the box.
    list->clearSelection();
    list->setCurrentIndex({});
    const QImage shot = list->viewport()->grab().toImage();
    // The first entry's box: somewhere in it a line that stands out from the list's ground.
    QStyleOptionViewItem option;
    // Asks the style where it puts the box of row 0. Without HasCheckIndicator it would leave no
    // room for one and the rectangle would be empty.
    option.initFrom(list->viewport());
    option.rect = list->visualRect(list->model()->index(0, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QVERIFY(!box.isEmpty());
    // Keeps the largest distance in grey between a pixel of the box and the base colour. In the
    // dark row the base is 45, so some pixel has to reach 109; in the light row it is 255, and 191
    // or darker is enough.
    int strongest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            strongest = std::max(strongest, std::abs(qGray(shot.pixel(x, y)) - qGray(base.rgb())));
    }
    QVERIFY2(strongest >= 64, qPrintable(QString::number(strongest)));
}

QTEST_MAIN(TestSelectionPage)
#include "tst_selectionpage.moc"
