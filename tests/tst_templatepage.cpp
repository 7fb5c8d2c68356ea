/*
 * Drives the window's template page with clicks and typed keys and checks what comes of it: box
 * texts, button states, files on disk, recorded warnings, opened pages and stored colours. A
 * window test builds a local WindowFixture, brings it to the template page and reads the results
 * back through it. Templates have to lie in the folder before the page lists them, and colour
 * answers have to be queued in f.desktop before the click that opens the dialog. The last test
 * needs no window and asks OwnTemplateFolder() directly.
 */
#include "WindowFixture.h"
#include "pagegen/Preview.h"
#include "platform/Paths.h"

#include <QAccessible>
#include <QApplication>
#include <QScopeGuard>

using namespace zelm;
using test::WindowFixture;

namespace {

// The load, save and preview tests expect pieces of this text: the title, the style with the body
// tag (txtBody), and what stands between the two markers (txtMain). A change here has to be
// carried into their expected strings.
const QByteArray kTemplate = "<html><head><title>Links</title>\r\n"
                             "<style>a:hover{color:#HOVER#}</style></head>\r\n"
                             "<body bgcolor=\"#BACK#\" link=\"#LINK#\">\r\n"
                             "<!--start--><a href=\"#URL#\">#TITLE#</a> #KIND#<!--end-->\r\n"
                             "</body></html>\r\n";

// Reads the painted colour, not state().colors, so a test that checks both notices when the swatch
// and the stored colour part ways.
QColor swatchColor(const WindowFixture& f, int index)
{
    return f.get("lblColor", index)->palette().color(QPalette::Window);
}

// The names the template list offers, in its order.
QStringList templateNames(const WindowFixture& f)
{
    QStringList names;
    for (int i = 0; i < f.cmbMain()->count(); ++i)
        names << f.cmbMain()->itemText(i);
    return names;
}

// On the template page with a template chosen, ready for its commands.
[[nodiscard]] bool openOnTemplatePage(WindowFixture& f)
{
    // The result is handed back because QVERIFY returns from the function it stands in: used here,
    // it would end this helper and let the test run on.
    return f.openOnTemplatePage("links.html", kTemplate);
}

} // namespace

class TestTemplatePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void templateListAndEnabling();
    void choosingLoadsTheParts();
    void templateRemovedBeforeItIsChosen();
    void missingTemplateFolderIsReported();
    void saveWritesIntoTheTemplateFolder();
    void refusedNamesWriteNothing_data();
    void refusedNamesWriteNothing();
    void failedSaveIsReported();
    void colourDialogCarriesItsColour();
    void swatchesWorkFromTheKeyboard_data();
    void swatchesWorkFromTheKeyboard();
    void previewWritesAndOpensThePage();
    void previewReplacesAPlantedLink();
    void ownTemplatesComeFirstAndWin();
    void saveGoesIntoTheOwnFolder();
    void ownFolderOnlyWhenTheProgramsCannotBeWritten();
};

void TestTemplatePage::templateListAndEnabling()
{
    WindowFixture f;
    // Written out of order, so the sorted list cannot come from the order of creation. notes.txt
    // has neither of the listed endings and must stay out.
    QVERIFY(f.writeTemplate("b.html", kTemplate));
    QVERIFY(f.writeTemplate("a.tml", kTemplate));
    QVERIFY(f.writeTemplate("sub/c.html", kTemplate));
    QVERIFY(f.writeTemplate("notes.txt", "x"));
    QVERIFY(f.open());
    f.addAllFavourites();
    f.click("cmdNext");
    // The file in the subfolder is listed with a backslash though it was written with a slash;
    // chooseTemplate() below takes the listed form.
    QCOMPARE(templateNames(f), (QStringList{"a.tml", "b.html", "sub\\c.html"}));
    QCOMPARE(f.window->windowTitle(), "Zelmora " + f.sampleFolder() + "/sub");
    QVERIFY(!f.button("cmdExe")->isEnabled());
    QVERIFY(!f.button("cmdSample")->isEnabled());
    QVERIFY(!f.button("cmdSave")->isEnabled());

    QVERIFY(f.chooseTemplate("sub\\c.html"));
    QVERIFY(f.button("cmdExe")->isEnabled());
    QVERIFY(f.button("cmdSample")->isEnabled());
    QVERIFY(!f.button("cmdSave")->isEnabled()); // choosing is no typing

    QTest::keyClicks(f.cmbMain()->lineEdit(), "x");
    QVERIFY(f.button("cmdSave")->isEnabled());
}

void TestTemplatePage::choosingLoadsTheParts()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    QCOMPARE(f.get<QLineEdit>("txtTitle")->text(), QStringLiteral("Links"));
    // The style tags come back in upper case, and the meta line is one that kTemplate does not
    // hold.
    QCOMPARE(
        f.txtBody()->text(),
        QStringLiteral("<STYLE>a:hover{color:#HOVER#}</STYLE>\r\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=Shift_JIS\">\r\n<body bgcolor=\"#BACK#\" link=\"#LINK#\">\r\n"));
    // In kTemplate the end marker follows #KIND# directly, so the line end here is added on
    // loading.
    QCOMPARE(f.txtMain()->text(), QStringLiteral("<a href=\"#URL#\">#TITLE#</a> #KIND#\r\n"));
    QVERIFY(f.desktop.warnings.isEmpty());
}

void TestTemplatePage::templateRemovedBeforeItIsChosen()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    QVERIFY(f.writeTemplate("gone.html", kTemplate));
    // Back and Next build the list again and take gone.html in. Removing the file before that
    // would keep it off the list, and the failing load would not be reached.
    f.click("cmdBack");
    f.click("cmdNext");
    QFile::remove(f.sampleFolder() + "/gone.html");
    QVERIFY(f.chooseTemplate("gone.html"));
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings[0].contains("gone.html"), qPrintable(f.desktop.warnings[0]));
    QVERIFY(f.get<QLineEdit>("txtTitle")->text().isEmpty());
    QVERIFY(f.txtBody()->text().isEmpty());
    QVERIFY(f.txtMain()->text().isEmpty());
    QVERIFY(f.button("cmdExe")->isEnabled());
}

void TestTemplatePage::missingTemplateFolderIsReported()
{
    WindowFixture f;
    QVERIFY(f.open());
    // Removed once the window is open and before Next, so that it is the listing that meets the
    // missing folder.
    QDir(f.sampleFolder()).removeRecursively();
    f.addAllFavourites();
    f.click("cmdNext");
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY(f.desktop.warnings[0].contains(f.sampleFolder()));
    QVERIFY(f.cmbMain()->isVisible()); // the page change follows the listing
}

void TestTemplatePage::saveWritesIntoTheTemplateFolder()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    f.cmbMain()->lineEdit()->clear();
    QTest::keyClicks(f.cmbMain()->lineEdit(), "mine.html");
    f.click("cmdSave");
    // The file is put together from the boxes, not copied from the template. The body box already
    // ends in CR LF and gets another, hence the blank line before the start marker; the main box
    // gets none, so the end marker follows its last line.
    QCOMPARE(test::readBytes(f.sampleFolder() + "/mine.html"),
             QByteArray("<Html>\r\n<Head><Title>Links</Title>\r\n"
                        "<STYLE>a:hover{color:#HOVER#}</STYLE>\r\n"
                        "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=Shift_JIS\">\r\n<body bgcolor=\"#BACK#\" link=\"#LINK#\">\r\n\r\n"
                        "<!--Start-->\r\n<a href=\"#URL#\">#TITLE#</a> #KIND#\r\n<!--End-->\r\n"
                        "</Body></Html>\r\n"));
    // Not listed until the list is built again.
    QCOMPARE(f.cmbMain()->findText("mine.html"), -1);
    f.click("cmdBack");
    f.click("cmdNext");
    QVERIFY(f.cmbMain()->findText("mine.html") >= 0);
}

void TestTemplatePage::refusedNamesWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said"); // the warning, whole; ABSOLUTE stands for the path
    QTest::newRow("empty") << "" << u"テンプレートの名前を入力してください。"_qs;
    QTest::newRow("blanks only") << "   " << u"テンプレートの名前を入力してください。"_qs;
    // From the template folder this name would land in the folder above it, which is where the
    // test looks for outside.html.
    QTest::newRow("climbing out")
        << "../outside.html"
        << u"テンプレート「../outside.html」は保存できません。\nテンプレートの名前に「..」は使えません。"_qs;
    // The real path is known once the fixture has its folder, so the test puts it in place of
    // ABSOLUTE in both the name and the message.
    QTest::newRow("absolute")
        << "ABSOLUTE"
        << u"テンプレート「ABSOLUTE」は保存できません。\nテンプレートの名前には"
           u"テンプレートフォルダの中の名前を指定してください。"_qs;
}

void TestTemplatePage::refusedNamesWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    // An absolute name in the test's own folder, outside the template folder.
    const QString absolute = f.dir.path() + "/absolute-name.html";
    name.replace(QStringLiteral("ABSOLUTE"), absolute);
    said.replace(QStringLiteral("ABSOLUTE"), absolute);
    QTest::keyClicks(f.cmbMain()->lineEdit(), "x"); // enables "保存"
    f.cmbMain()->setEditText(name);
    f.click("cmdSave");
    QCOMPARE(f.desktop.warnings, QStringList{said});
    QVERIFY(!QFile::exists(f.appFolder() + "/outside.html"));
    QVERIFY(!QFile::exists(absolute));
    // Listing the whole folder also catches a file written under some name other than the refused
    // one.
    QCOMPARE(QDir(f.sampleFolder()).entryList(QDir::Files), QStringList{"links.html"});
}

void TestTemplatePage::failedSaveIsReported()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    QTest::keyClicks(f.cmbMain()->lineEdit(), "x");
    // Relative and without "..", so neither refusal of the rows above applies and it is the
    // writing itself that fails.
    f.cmbMain()->setEditText(QStringLiteral("no-such-folder/new.html"));
    f.click("cmdSave");
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY(f.desktop.warnings[0].contains(QStringLiteral("new.html")));
}

void TestTemplatePage::colourDialogCarriesItsColour()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    // The first dialog is cancelled: the swatch takes the dialog's black.
    QTest::mouseClick(f.get("lblColor", 0), Qt::LeftButton);
    QCOMPARE(swatchColor(f, 0), QColor(Qt::black));
    QCOMPARE(f.window->state().colors.ColorBack, QStringLiteral("#000000"));
    // Red for swatch 0, then a cancelled dialog for swatch 2 gives red again.
    f.desktop.colorAnswers << QColor(255, 0, 0);
    // The one queued answer goes to this click. The next click finds the queue empty, which counts
    // as Cancel.
    QTest::mouseClick(f.get("lblColor", 0), Qt::LeftButton);
    QTest::mouseClick(f.get("lblColor", 2), Qt::LeftButton);
    QCOMPARE(swatchColor(f, 2), QColor(255, 0, 0));
    QCOMPARE(f.window->state().colors.ColorLink, QStringLiteral("#FF0000"));
    // A screen reader hears each swatch's colour, and of one not picked yet, that it is not.
    QCOMPARE(f.get("lblColor", 2)->accessibleName(), u"リンク色 #FF0000"_qs);
    QCOMPARE(f.get("lblColor", 1)->accessibleName(), u"文字色 未選択"_qs);
    QCOMPARE(f.desktop.colorInitials.last(), QColor(255, 0, 0));
    // After the result page's save dialog was cancelled, a colour Cancel still only cancels.
    f.desktop.colorAnswers << QColor(0x99, 0x66, 0x33);
    QTest::mouseClick(f.get("lblColor", 4), Qt::LeftButton);
    // Goes to the result page, cancels its save dialog, for which no answer is queued, and comes
    // back.
    f.click("cmdExe");
    f.click("cmdSaveFile");
    f.click("cmdBack2");
    QTest::mouseClick(f.get("lblColor", 3), Qt::LeftButton);
    // Swatch 4 sets ColorVisited and swatch 3 ColorHover. Swatch 4 was answered with #996633;
    // swatch 3 was cancelled and took over the same colour.
    QCOMPARE(f.window->state().colors.ColorVisited, QStringLiteral("#996633"));
    QCOMPARE(f.window->state().colors.ColorHover, QStringLiteral("#996633"));
    QVERIFY(f.window->isVisible());
    QVERIFY(f.desktop.warnings.isEmpty());
}

void TestTemplatePage::swatchesWorkFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens"); // the colour dialog
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    // With a modifier the key is another command's, never a press of the swatch.
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false;
}

void TestTemplatePage::swatchesWorkFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below need a widget to go to.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.get("cmbMain")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.get("lblColor", 1));
    // Queued for the rows that must open nothing as well: a dialog opened by mistake would turn
    // the font colour into #123456 and be noticed.
    f.desktop.colorAnswers << QColor(0x12, 0x34, 0x56);
    const QString before = f.window->state().colors.ColorFont;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!opens) {
        QVERIFY(f.desktop.colorInitials.isEmpty());
        QCOMPARE(f.window->state().colors.ColorFont, before);
        return;
    }
    QCOMPARE(f.window->state().colors.ColorFont, QStringLiteral("#123456"));
    QCOMPARE(swatchColor(f, 1), QColor(0x12, 0x34, 0x56));
    QCOMPARE(f.get("lblColor", 1)->toolTip(), QStringLiteral("#FONT#"));
    // A screen reader presses it as a button.
    QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(f.get("lblColor", 3));
    QVERIFY(swatch && swatch->actionInterface());
    QCOMPARE(swatch->role(), QAccessible::Button);
    f.desktop.colorAnswers << QColor(0x65, 0x43, 0x21);
    // The answer has to be queued by now, since the colour is compared as soon as the action
    // returns.
    swatch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.window->state().colors.ColorHover, QStringLiteral("#654321"));
}

void TestTemplatePage::previewWritesAndOpensThePage()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    f.desktop.colorAnswers << QColor(0x11, 0x22, 0x33);
    QTest::mouseClick(f.get("lblColor", 0), Qt::LeftButton);
    f.click("cmdSample");
    const QString file = f.previewFolder() + "/Zelmora.html";
    QCOMPARE(f.desktop.opened, QStringList{file});
    // One colour was picked, so #BACK# becomes #112233 while #LINK# and #HOVER# become empty. The
    // sample entry's title and kind are given as the bytes of the charset that the meta line
    // names.
    QCOMPARE(test::readBytes(file),
             "<Title>Links</Title>\r\n<STYLE>a:hover{color:}</STYLE>\r\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
             "<body bgcolor=\"#112233\" link=\"\">\r\n<a href=\"" +
                 kSampleUrl.toLatin1() +
                 "\">\x82\xca\x82\xd9\x95\x94\x89\xae</a> \x83\x8a\x83\x93\x83\x4e\r\n"
                 "</body></html>\r\n");
    // The colours stay filled in the boxes; the entry tags stay.
    QVERIFY(f.txtBody()->text().contains(QStringLiteral("bgcolor=\"#112233\"")));
    QVERIFY(f.txtMain()->text().contains(QStringLiteral("#URL#")));
    // A second preview finds no colour tags left: a colour picked now does not reach the boxes.
    f.desktop.colorAnswers << QColor(0xFF, 0xFF, 0xFF);
    QTest::mouseClick(f.get("lblColor", 0), Qt::LeftButton);
    f.click("cmdSample");
    QVERIFY(test::readBytes(file).contains("bgcolor=\"#112233\""));
    QCOMPARE(f.desktop.opened.size(), 2);
}

void TestTemplatePage::previewReplacesAPlantedLink()
{
    WindowFixture f;
    QVERIFY(openOnTemplatePage(f));
    QVERIFY(test::writeBytes(f.dir.path(), "victim.txt", "keep"));
    // The link needs its folder, and no preview has run yet that could have made it.
    QVERIFY(QDir().mkpath(f.previewFolder()));
    const QString preview = f.previewFolder() + "/Zelmora.html";
    QVERIFY(QFile::link(f.dir.path() + "/victim.txt", preview));
    f.click("cmdSample");
    QVERIFY2(f.desktop.warnings.isEmpty(), qPrintable(f.desktop.warnings.join('\n')));
    QCOMPARE(f.desktop.opened, QStringList{preview});
    // The link has to give way to a file of its own. A write that followed it would have put the
    // page into victim.txt.
    QVERIFY(!QFileInfo(preview).isSymLink());
    QVERIFY(test::readBytes(preview).startsWith("<Title>"));
    QCOMPARE(test::readBytes(f.dir.path() + "/victim.txt"), QByteArray("keep"));
}

void TestTemplatePage::ownTemplatesComeFirstAndWin()
{
    WindowFixture f;
    f.ownTemplates = f.dir.path() + "/data/zelm/Sample";
    // Cards.html lies in both folders under different titles, so the title box tells which of the
    // two was loaded.
    QVERIFY(f.writeTemplate("Cards.html", "<title>shipped</title><!--start-->#URL#<!--end-->"));
    QVERIFY(f.writeTemplate("Simple.html", kTemplate));
    QVERIFY(test::writeBytes(f.ownTemplates, "Mine.html", kTemplate));
    QVERIFY(test::writeBytes(f.ownTemplates, "Cards.html",
                             "<title>mine</title><!--start-->#URL#<!--end-->"));
    QVERIFY(f.open());
    f.addAllFavourites();
    f.click("cmdNext");
    QCOMPARE(templateNames(f), (QStringList{"Cards.html", "Mine.html", "Simple.html"}));
    QVERIFY(f.chooseTemplate("Cards.html"));
    QCOMPARE(f.get<QLineEdit>("txtTitle")->text(), "mine");
    // Simple.html lies in the program's folder alone and must still load from there.
    QVERIFY(f.chooseTemplate("Simple.html"));
    QCOMPARE(f.get<QLineEdit>("txtTitle")->text(), "Links");
    QCOMPARE(f.desktop.warnings, QStringList());
}

void TestTemplatePage::saveGoesIntoTheOwnFolder()
{
    WindowFixture f;
    f.ownTemplates = f.dir.path() + "/data/zelm/Sample"; // not there yet
    QVERIFY(openOnTemplatePage(f));
    // Taken before the save, to show afterwards that the program's folder gained nothing.
    const QStringList shipped = test::filesUnder(f.sampleFolder());
    f.cmbMain()->lineEdit()->clear();
    QTest::keyClicks(f.cmbMain()->lineEdit(), "Mine.html");
    f.click("cmdSave");
    QCOMPARE(f.desktop.warnings, QStringList());
    QCOMPARE(test::filesUnder(f.ownTemplates), QStringList{"Mine.html"});
    QVERIFY(test::readBytes(f.ownTemplates + "/Mine.html").contains("<Title>Links</Title>"));
    QCOMPARE(test::filesUnder(f.sampleFolder()), shipped);
}

void TestTemplatePage::ownFolderOnlyWhenTheProgramsCannotBeWritten()
{
    QTemporaryDir dir;
    const QString app = dir.filePath("app");
    QVERIFY(QDir().mkpath(app + "/Sample"));
    QCOMPARE(OwnTemplateFolder(app), QString()); // a build folder keeps its one Sample
    // Installed: the program's folder is not the user's to write.
    QVERIFY(test::openToOthers(dir.path()) && test::openToOthers(app));
    // Others may read and enter the folder but not write to it, as with an installed program.
    QVERIFY(QFile::setPermissions(app + "/Sample", QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    const QString data = dir.filePath("data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // Runs on a failed check too, and before dir is removed, so the variable does not go on naming
    // a deleted folder.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    // Root may write whatever the permission bits say, so the question is put without privileges.
    // The lambda returns an empty text for success and otherwise what went wrong, which is
    // verified outside it.
    const QString failure = test::asUnprivileged([&] {
        const QString own = OwnTemplateFolder(app);
        return own == data + "/zelm/Sample" ? QString() : "got \"" + own + "\"";
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Widgets need the application object that QTEST_MAIN creates. The .moc is included because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTemplatePage)
#include "tst_templatepage.moc"
