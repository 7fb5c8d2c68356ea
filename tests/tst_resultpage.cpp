#include "WindowFixture.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

using namespace zelm;
using test::WindowFixture;

namespace {

const QByteArray kTemplate = "<title>T</title><!--start--><a href=\"#URL#\">#TITLE#</a><!--end-->";

// On the result page with a page of one entry built.
[[nodiscard]] bool openOnResultPage(WindowFixture& f)
{
    if (!test::writeBytes(f.favorites(), "ページ.url", test::shortcut("http://p/")) ||
        !f.openOnTemplatePage("t.html", kTemplate))
        return false;
    f.click("cmdExe");
    return f.get("txtRes")->isVisible();
}

} // namespace

class TestResultPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveWritesThePageAndOpensIt();
    void cancelWritesAndOpensNothing();
    void failedWriteIsReportedAndNothingOpens();
    void replacingAFileIsAskedFirst_data();
    void replacingAFileIsAskedFirst();
    void theNextDialogStartsWithTheLastName();
    void resultBoxScrollsAndCopiesTheWholePage();
};

void TestResultPage::saveWritesThePageAndOpensIt()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QString path = f.dir.path() + "/links"; // no extension is added
    f.desktop.saveAnswers << path;
    f.click("cmdSaveFile");
    const QByteArray expected =
        "<Html>\r\n<Title>T</Title>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n\r\n"
        "<a href=\"http://p/\">\x83\x79\x81\x5b\x83\x57</a>\r\n<BR>\r\n</Body></Html>\r\n";
    QCOMPARE(test::readBytes(path), expected);
    QCOMPARE(f.desktop.opened, QStringList{path});
    QVERIFY(f.desktop.questions.isEmpty());
}

void TestResultPage::cancelWritesAndOpensNothing()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QStringList before = QDir(f.dir.path()).entryList();
    f.click("cmdSaveFile"); // the dialog is cancelled
    QCOMPARE(QDir(f.dir.path()).entryList(), before);
    QVERIFY(f.desktop.opened.isEmpty());
    QVERIFY(f.desktop.warnings.isEmpty());
    QVERIFY(f.get("txtRes")->isVisible());
}

void TestResultPage::failedWriteIsReportedAndNothingOpens()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QString path = f.dir.path() + "/no/such/folder/page.html";
    f.desktop.saveAnswers << path;
    f.click("cmdSaveFile");
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY(f.desktop.warnings[0].contains(path));
    QVERIFY(f.desktop.opened.isEmpty());
}

void TestResultPage::replacingAFileIsAskedFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

void TestResultPage::replacingAFileIsAskedFirst()
{
    QFETCH(bool, yes);
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QString path = f.dir.path() + "/old.html";
    QVERIFY(test::writeBytes(f.dir.path(), "old.html", QByteArray(5000, 'o')));
    f.desktop.saveAnswers << path;
    f.desktop.yesNoAnswers << yes;
    f.click("cmdSaveFile");
    QCOMPARE(f.desktop.questions.size(), 1);
    QVERIFY(f.desktop.questions[0].contains(path));
    QCOMPARE(test::readBytes(path).startsWith("<Html>"), yes);
    QCOMPARE(test::readBytes(path).size() == 5000, !yes);
    QCOMPARE(f.desktop.opened.size(), yes ? 1 : 0);
}

void TestResultPage::theNextDialogStartsWithTheLastName()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QString path = f.dir.path() + "/first.html";
    f.desktop.saveAnswers << path;
    f.click("cmdSaveFile");
    f.click("cmdSaveFile"); // cancelled
    QCOMPARE(f.desktop.saveInitials, (QStringList{QString(), path}));
}

void TestResultPage::resultBoxScrollsAndCopiesTheWholePage()
{
    WindowFixture f;
    for (int i = 0; i < 300; ++i) {
        QVERIFY(test::writeBytes(f.favorites(),
                                 QStringLiteral("F/%1 ").arg(i) + QString(60, u'w') + ".url",
                                 test::shortcut("http://p/")));
    }
    QVERIFY(f.openOnTemplatePage("t.html", kTemplate));
    f.click("cmdExe");
    auto* txtRes = f.get<PageView>("txtRes");
    QCOMPARE(txtRes->toPlainText(), f.window->state().PageText);
    // A page longer and wider than the box: both scroll bars have somewhere to go.
    QVERIFY(txtRes->verticalScrollBar()->maximum() > 0);
    QVERIFY(txtRes->horizontalScrollBar()->maximum() > 0);
    txtRes->setFocus();
    QTest::keyClick(txtRes, Qt::Key_PageDown);
    QVERIFY(txtRes->verticalScrollBar()->value() > 0);
    QTest::keyClick(txtRes, Qt::Key_End);
    QCOMPARE(txtRes->verticalScrollBar()->value(), txtRes->verticalScrollBar()->maximum());
    // Ctrl+C copies nothing until Ctrl+A has selected the page; then the page, exactly.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(txtRes, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(txtRes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(txtRes, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), f.window->state().PageText);
}

QTEST_MAIN(TestResultPage)
#include "tst_resultpage.moc"
