/*
 * Tests the folder chooser at three levels, and the desktop's way of opening a document.
 * BrowseCallbackProc is driven through a recording port, with FolderBrowserState carrying the
 * start folder and the status line's width from call to call. CompactPath is tested with a measure
 * that counts characters, and FolderTree with folders whose names are raw bytes in several
 * encodings. The last dialog tests open the real modal dialog and operate it from a timer, because
 * BrowseForFolder does not return until the dialog closes.
 */
#include "Fixture.h"
#include "platform/FileSystem.h"
#include "platform/gui/FolderBrowser.h"
#include "platform/gui/FolderTree.h"
#include "platform/gui/SystemDesktop.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace zelm;

namespace {

// A dialog that records what the callback asked of it, in order.
class RecordingPort final : public BrowseDialogPort
{
public:
    // An empty value plays a dialog without a status line.
    std::optional<int> width = 300;
    QStringList calls;
    std::optional<QString> status;
    std::function<void()> onSelect; // the dialog reports a selection change while selecting

    void setSelection(const QString& path) override
    {
        // Noted before onSelect runs, so calls made from within the selection appear after it in
        // the record.
        calls << "select " + path;
        if (onSelect)
            onSelect();
    }
    void setStatusText(const std::optional<QString>& text) override
    {
        status = text;
        calls << (text ? "status " + *text : QStringLiteral("status emptied"));
    }
    std::optional<int> statusLineWidth() const override
    {
        // The interface makes this method const, yet the call has to be recorded. The cast is
        // valid because the tests create their ports as non-const objects.
        const_cast<RecordingPort*>(this)->calls << "measure";
        return width;
    }
    QString compactPath(const QString& path, int w) const override
    {
        const_cast<RecordingPort*>(this)->calls << QStringLiteral("compact %1").arg(w);
        // Keeps one character per hundred units of width, so the width used can be read from the
        // text: 300 turns "/a/b/c" into "/a/...", and 200 turns "/start" into "/s...".
        return path.left(w / 100) + "...";
    }
};

// Gives each character a width of one, so the expected texts can be counted by hand and do not
// depend on a font.
int byChars(const QString& text)
{
    return int(text.size());
}

// Should a check inside a dialog's answering code fail, the dialog still closes. The timer dies
// with the object returned, so it cannot fire into a later test.
[[nodiscard]] std::unique_ptr<QObject> closeModalsAfterAWhile()
{
    auto context = std::make_unique<QObject>();
    // The modal dialog runs its own event loop, so this timer can fire while BrowseForFolder is
    // still waiting. With no dialog open the cast gives null and nothing happens.
    QTimer::singleShot(10000, context.get(), [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    return context;
}

} // namespace

class TestFolderBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDesktopSaysWhenNoProgramOpensAFile_data();
    void theDesktopSaysWhenNoProgramOpensAFile();
    void initializingSelectsThenMeasures();
    void widthIsKeptWhenTheDialogHasNoStatusLine();
    void selectionChange_data();
    void selectionChange();
    void changeDuringInitializationUsesThePreviousWidth();
    void otherMessagesDoNothing();
    void compactPath_data();
    void compactPath();
    void folderTreeShowsFoldersByTheListsNames_data();
    void folderTreeShowsFoldersByTheListsNames();
    void folderTreeShowsAHiddenFolderOnlyOnTheWay();
    void realDialogStartsAtTheFolderAndReturnsTheChoice_data();
    void realDialogStartsAtTheFolderAndReturnsTheChoice();
    void realDialogCancelReturnsEmpty();
};

void TestFolderBrowser::initializingSelectsThenMeasures()
{
    RecordingPort port;
    FolderBrowserState state{"/home/u/Favorites", 0};
    QCOMPARE(BrowseCallbackProc(port, state, BFFM_INITIALIZED, std::nullopt), 0);
    // Selecting comes first and measuring second; the measured width then replaces the 0 in the
    // state.
    QCOMPARE(port.calls, (QStringList{"select /home/u/Favorites", "measure"}));
    QCOMPARE(state.StatusWidth, 300);
}

void TestFolderBrowser::widthIsKeptWhenTheDialogHasNoStatusLine()
{
    RecordingPort port;
    port.width = std::nullopt;
    FolderBrowserState state{"/x", 250};
    BrowseCallbackProc(port, state, BFFM_INITIALIZED, std::nullopt);
    // A missing width must not be stored as zero, since zero would switch off the shortening on
    // later selection changes.
    QCOMPARE(state.StatusWidth, 250);
}

void TestFolderBrowser::selectionChange_data()
{
    QTest::addColumn<int>("statusWidth");
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<QStringList>("calls");
    // With a width of zero or less there is nothing to shorten to, so the path is passed on whole
    // and compactPath is not called.
    QTest::newRow("no width yet: the whole path") << 0 << true << QStringList{"status /a/b/c"};
    QTest::newRow("negative width: the whole path") << -5 << true << QStringList{"status /a/b/c"};
    QTest::newRow("a width: shortened to it")
        << 300 << true << QStringList{"compact 300", "status /a/..."};
    QTest::newRow("no file-system path: emptied") << 300 << false << QStringList{"status emptied"};
}

void TestFolderBrowser::selectionChange()
{
    QFETCH(int, statusWidth);
    QFETCH(bool, hasPath);
    QFETCH(QStringList, calls);
    RecordingPort port;
    FolderBrowserState state{"/x", statusWidth};
    // An empty optional means that the selected item has no place in the file system; the status
    // text is then cleared so that it does not go on naming the folder selected before.
    const std::optional<QString> path =
        hasPath ? std::optional<QString>(QStringLiteral("/a/b/c")) : std::nullopt;
    QCOMPARE(BrowseCallbackProc(port, state, BFFM_SELCHANGED, path), 0);
    QCOMPARE(port.calls, calls);
}

// Selecting the start folder triggers a selection change before the width has been measured. The
// nested call therefore shortens to the 200 in the state, and only afterwards does the outer call
// measure and store 300. Measuring first would change the recorded order.
void TestFolderBrowser::changeDuringInitializationUsesThePreviousWidth()
{
    RecordingPort port;
    FolderBrowserState state{"/start", 200}; // left by the previous dialog
    port.onSelect = [&] {
        BrowseCallbackProc(port, state, BFFM_SELCHANGED, QStringLiteral("/start"));
    };
    BrowseCallbackProc(port, state, BFFM_INITIALIZED, std::nullopt);
    QCOMPARE(port.calls, (QStringList{"select /start", "compact 200", "status /s...", "measure"}));
    QCOMPARE(state.StatusWidth, 300);
}

void TestFolderBrowser::otherMessagesDoNothing()
{
    RecordingPort port;
    FolderBrowserState state{"/x", 10};
    // A message code other than the two handled ones must leave both the port and the state alone,
    // even when a path comes with it.
    BrowseCallbackProc(port, state, 3, QStringLiteral("/y"));
    QVERIFY(port.calls.isEmpty());
    QCOMPARE(state.InitialFolder, QStringLiteral("/x"));
    QCOMPARE(state.StatusWidth, 10);
}

void TestFolderBrowser::compactPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    // This path has 35 characters, so width 40 leaves room and width 35 is the exact limit at
    // which it still stays whole.
    const QString longPath = QStringLiteral("/home/user/very/long/path/Favorites");
    QTest::newRow("fits: unchanged") << longPath << 40 << longPath;
    QTest::newRow("fits exactly: unchanged") << longPath << int(longPath.size()) << longPath;
    // The last name with its separator takes 10 of the 20 characters and the dots take 3, which
    // leaves 7 for the start: "/home/u". At width 13 nothing is left for the start.
    QTest::newRow("start and last name kept") << longPath << 20 << "/home/u.../Favorites";
    QTest::newRow("only the last name fits") << longPath << 13 << ".../Favorites";
    // Even ".../Favorites" needs 13, so the separator goes too and the name is cut to the 5
    // characters that fit before the dots.
    QTest::newRow("the last name itself is cut") << longPath << 8 << "Favor...";
    QTest::newRow("Windows separators") << "C:\\Windows\\Favorites\\News" << 12 << "C:\\W...\\News";
    // The last name is "/Favorites/" with 11 characters here; with the dots that leaves 4 of the
    // 18 for "/hom". Splitting at the final separator would keep an empty name instead.
    QTest::newRow("final separator belongs to the last name")
        << "/home/user/Favorites/" << 18 << "/hom.../Favorites/";
}

void TestFolderBrowser::compactPath()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, expected);
    const QString shortened = CompactPath(path, width, byChars);
    QCOMPARE(shortened, expected);
    // The dots alone take three characters, so the bound never drops below three, whatever the
    // width.
    QVERIFY(shortened.size() <= qMax(width, 3));
}

void TestFolderBrowser::folderTreeShowsFoldersByTheListsNames_data()
{
    QTest::addColumn<QByteArray>("name"); // the folder's real bytes
    QTest::addColumn<QString>("shown");   // as the list of shortcuts shows it
    QTest::newRow("UTF-8") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac") << u"日本"_qs;
    QTest::newRow("code page 932") << QByteArray("\x93\xfa\x96\x7b") << u"日本"_qs;
    // The second byte of the first character has the value of a backslash. Code that splits the
    // raw bytes at backslashes would cut this name in two.
    QTest::newRow("code page 932, trail byte 5C")
        << QByteArray("\x95\x5c\x8c\x76\x8e\x5a") << u"表計算"_qs;
    // A lone E9 at the end is valid in neither encoding, so it is shown as the replacement
    // character. Several byte names can share such a text.
    QTest::newRow("neither") << QByteArray("caf\xe9") << u"caf\uFFFD"_qs;
}

void TestFolderBrowser::folderTreeShowsFoldersByTheListsNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // Writes names as bytes, since names in code page 932 would not survive the way through a
    // QString.
    test::RawNames files(dir.path());
    QVERIFY(files.write(name + "/inner.url", "x"));
    QVERIFY(files.write("file.url", "x"));
    QVERIFY(files.write(".hidden/inner.url", "x"));
    FolderTree tree;
    const QModelIndex root = tree.indexOfPath(dir.path());
    QVERIFY(root.isValid());
    QCOMPARE(tree.shownPath(root), dir.path());
    // The tree reads a folder only on request: the root has more to fetch until fetchMore reads
    // its entries.
    QVERIFY(tree.canFetchMore(root));
    tree.fetchMore(root);
    // The one folder, by its shown name: no file, nothing hidden.
    QCOMPARE(tree.rowCount(root), 1);
    const QModelIndex folder = tree.index(0, 0, root);
    QCOMPARE(folder.data().toString(), shown);
    // The index keeps the name as stored on disk, while the shown path below carries the decoded
    // text.
    QCOMPARE(tree.pathBytes(folder), QFile::encodeName(dir.path()) + '/' + name);
    QCOMPARE(tree.shownPath(folder), dir.path() + '/' + shown);
    // The path the dialog hands back opens the same folder, typed or looked up again.
    QCOMPARE(ShownPathBytes(tree.shownPath(folder)), tree.pathBytes(folder));
    QCOMPARE(tree.indexOfPath(dir.path() + '/' + shown), folder);
    // Its only entry is a file: once read, it has no arrow.
    QVERIFY(tree.hasChildren(folder));
    tree.fetchMore(folder);
    QVERIFY(!tree.hasChildren(folder));
}

void TestFolderBrowser::folderTreeShowsAHiddenFolderOnlyOnTheWay()
{
    QTemporaryDir dir;
    test::RawNames files(dir.path());
    QVERIFY(files.write("b/x.url", "x"));
    QVERIFY(files.write(".favourites/News/x.url", "x"));
    FolderTree tree;
    const QModelIndex root = tree.indexOfPath(dir.path());
    tree.fetchMore(root);
    QCOMPARE(tree.rowCount(root), 1);
    // Looking up a path adds the hidden folder to a parent that has already been read, because a
    // start folder inside it could not be selected otherwise.
    const QModelIndex news = tree.indexOfPath(dir.path() + "/.favourites/News");
    QVERIFY(news.isValid());
    QCOMPARE(tree.shownPath(news), dir.path() + "/.favourites/News");
    QCOMPARE(tree.rowCount(root), 2);
    // The added folder goes behind the existing rows and is not sorted in: "b" keeps row 0
    // although the dot would come first.
    QCOMPARE(tree.index(1, 0, root).data().toString(), QStringLiteral(".favourites"));
    QVERIFY(!tree.indexOfPath(dir.path() + "/missing").isValid());
}

void TestFolderBrowser::realDialogStartsAtTheFolderAndReturnsTheChoice_data()
{
    QTest::addColumn<QByteArray>("below"); // the start folder's bytes, below a new folder
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("Favorites/News") << u"Favorites/News"_qs;
    QTest::newRow("code page 932, trail byte 5C")
        << QByteArray("\x95\x5c\x8c\x76\x8e\x5a") << u"表計算"_qs;
}

void TestFolderBrowser::realDialogStartsAtTheFolderAndReturnsTheChoice()
{
    QFETCH(QByteArray, below);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    test::RawNames files(dir.path());
    QVERIFY(files.write(below + "/x.url", "x"));
    // The start is given as shown text and not as bytes, so the dialog has to find the folder on
    // disk from its decoded name.
    const QString start = dir.path() + '/' + shown;
    const QString last = shown.section(u'/', -1);
    FolderBrowserState state;
    QString selected;
    QString status;
    const auto closer = closeModalsAfterAWhile();
    // Queued before the dialog exists and run by the dialog's own event loop. A failed check
    // returns from the lambda only and leaves the dialog open; the closer then rejects it, and the
    // comparisons after the call report the failure.
    QTimer::singleShot(0, closer.get(), [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* tree = dialog->findChild<QTreeView*>("folders");
        auto* line = dialog->findChild<QLabel*>("status");
        // The start folder is selected once the dialog has come up.
        QTRY_COMPARE(tree->currentIndex().data(Qt::DisplayRole).toString(), last);
        // Copied out because the checks run after BrowseForFolder has returned, when the dialog's
        // widgets may no longer be used.
        selected = tree->currentIndex().data(Qt::DisplayRole).toString();
        // Only the end is compared, since the front of the path may be shortened to the width of
        // the line.
        QTRY_VERIFY(line->text().endsWith(last));
        status = line->text();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const QString chosen = BrowseForFolder(nullptr, QStringLiteral("フォルダを選択してください"),
                                           start, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, state);
    QCOMPARE(chosen, start);
    QCOMPARE(selected, last);
    QVERIFY2(status.endsWith(last), qPrintable(status));
    // The state started with no measured width, so a positive one shows that the real dialog had a
    // status line and measured it.
    QVERIFY(state.StatusWidth > 0);
    QCOMPARE(state.InitialFolder, start);
}

void TestFolderBrowser::realDialogCancelReturnsEmpty()
{
    FolderBrowserState state;
    const auto closer = closeModalsAfterAWhile();
    QTimer::singleShot(0, closer.get(), [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
    });
    // The start folder is valid here, so an empty result can only come from the cancelling and is
    // not confused with the start being returned.
    QCOMPARE(BrowseForFolder(nullptr, "p", QDir::homePath(), BIF_RETURNONLYFSDIRS, state),
             QString());
}

void TestFolderBrowser::theDesktopSaysWhenNoProgramOpensAFile_data()
{
    QTest::addColumn<QByteArray>("opener"); // the xdg-open the desktop finds; empty for none
    QTest::addColumn<bool>("failed");
    // The scripts stand in for xdg-open and differ only in their exit code: zero counts as opened,
    // anything else here as failed.
    QTest::newRow("a browser took it") << QByteArray("#!/bin/sh\nexit 0\n") << false;
    QTest::newRow("no program for the type") << QByteArray("#!/bin/sh\nexit 3\n") << true;
    QTest::newRow("no xdg-open at all") << QByteArray() << true;
}

void TestFolderBrowser::theDesktopSaysWhenNoProgramOpensAFile()
{
    QFETCH(QByteArray, opener);
    QFETCH(bool, failed);
    QTemporaryDir bin;
    if (!opener.isEmpty()) {
        QVERIFY(test::writeBytes(bin.path(), "xdg-open", opener));
        QVERIFY(QFile::setPermissions(bin.filePath("xdg-open"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // The search path now holds nothing but this directory, so an xdg-open installed on the
    // machine cannot answer instead. The scripts still run because they name /bin/sh in full.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // Puts the old path back also when a check below returns early; the change would otherwise
    // affect whatever runs next in this process.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    SystemDesktop desktop;
    // Counting the answers separates a reported failure from no answer at all, as both would leave
    // opened at false.
    int answers = 0;
    bool opened = false;
    desktop.openDocument(bin.filePath("page.html"), [&](bool answer) {
        ++answers;
        opened = answer;
    });
    // The opener ends at once; its answer arrives on the event loop, once.
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 5000);
    QCOMPARE(opened, !failed);
}

// These tests show widgets, so they need the full QApplication that this main() creates, and with
// it a display or an offscreen platform plugin.
QTEST_MAIN(TestFolderBrowser)
#include "tst_folderbrowser.moc"
