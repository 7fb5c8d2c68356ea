#include "WindowFixture.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using namespace zelm;
using test::WindowFixture;

using Keys = QList<QPair<int, int>>; // key, modifiers
// Lets a Keys value travel through a test's data table, from addColumn to QFETCH. The alias is
// needed here, because the comma inside QPair<int, int> would split the macro's argument in two.
Q_DECLARE_METATYPE(Keys)

namespace {

// Five lines: two words, a short line, an empty one, a line with Japanese, the last without
// a line end. Places: "abc def" 0-7, CR LF, "ghij" 9-13, CR LF, "" 15, CR LF, "klm 日本語"
// 17-24, CR LF, "last" 26-30.
const QString kText = QStringLiteral("abc def\r\nghij\r\n\r\nklm 日本語\r\nlast");

// A result box of its own on the screen, showing kText.
struct ShownView
{
    // It has no parent, so it is a window of its own and goes away with the struct at the end of
    // each test row.
    PageView view;
    ShownView()
    {
        // High enough for the five lines to fit in one page: the Shift+PgDn and Shift+PgUp rows
        // expect a single key press to cross the whole text.
        view.resize(400, 200);
        view.setPlainText(kText);
        view.show();
        // The caret stands at 0 after this. The keyboard rows count their positions from there.
        view.setFocus();
    }
};

// The part between the two comments is what one entry becomes: #URL# gives way to the shortcut's
// address and #TITLE# to its file name without the extension. The title goes into the page's head.
// saveWritesThePageAndOpensIt checks the outcome byte for byte.
const QByteArray kTemplate = "<title>T</title><!--start--><a href=\"#URL#\">#TITLE#</a><!--end-->";

// On the result page with a page of one entry built.
[[nodiscard]] bool openOnResultPage(WindowFixture& f)
{
    // The shortcut has to be on disk before the page is built, or there would be no entry in it.
    // If writing it fails, the window is not taken to the template page at all.
    if (!test::writeBytes(f.favourites(), "ページ.url", test::shortcut("http://p/")) ||
        !f.openOnTemplatePage("t.html", kTemplate))
        return false;
    f.click("cmdExe");
    // The result box being visible stands for having arrived: a build that stayed on the template
    // page gives false, and the calling test stops at its QVERIFY.
    return f.get("txtRes")->isVisible();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data first, to fill the rows
// for its namesake; a renamed test needs its _data slot renamed too. Each call makes its own
// fixture or view, so files, answers and carets do not carry over from one row to the next.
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
    void linesEndAtCrLfCrOrLf_data();
    void linesEndAtCrLfCrOrLf();
    void keyboardSelects_data();
    void keyboardSelects();
    void mouseSelects_data();
    void mouseSelects();
    void findsForwardBackwardAndRound();
    void backwardSearchSkipsWhatOverlapsTheSelection_data();
    void backwardSearchSkipsWhatOverlapsTheSelection();
    void findBarOpensSearchesAndCloses();
    void aMatchShowsWholeClearOfTheFindBar();
    void findBarSaysWhenNothingMatches();
    void ctrlSSaves();
    void aSelectionIsThePrimarySelection();
    void shiftLeftTakesAWholeEmoji();
};

void TestResultPage::saveWritesThePageAndOpensIt()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    const QString path = f.dir.path() + "/links"; // no extension is added
    f.desktop.saveAnswers << path;
    f.click("cmdSaveFile");
    // Whole bytes are compared, so the CR LF line ends and the encoding count as well as the text.
    // The escapes are ページ, the shortcut's name, in the Shift_JIS that the meta line announces. A
    // name followed directly by a hex digit would need the literal split, since a \x escape takes
    // in every hex digit after it.
    const QByteArray expected =
        "<Html>\r\n<Title>T</Title>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n\r\n"
        "<a href=\"http://p/\">\x83\x79\x81\x5b\x83\x57</a>\r\n<BR>\r\n</Body></Html>\r\n";
    QCOMPARE(test::readBytes(path), expected);
    QCOMPARE(f.desktop.opened, QStringList{path});
    // Nothing stood at that path before, so there is nothing to ask about replacing.
    QVERIFY(f.desktop.questions.isEmpty());
}

void TestResultPage::cancelWritesAndOpensNothing()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    // The listing is taken after the page is built, so only what the click adds or removes can
    // make a difference.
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
    // The parent folders do not exist, so the file cannot be created whatever rights the test runs
    // with.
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
    // 5000 bytes is a length the short page does not have, and longer than it. That lets the size
    // alone tell the old file from the new one further down.
    QVERIFY(test::writeBytes(f.dir.path(), "old.html", QByteArray(5000, 'o')));
    f.desktop.saveAnswers << path;
    // The click runs the dialog and the question before it returns, so both answers have to be
    // waiting by now.
    f.desktop.yesNoAnswers << yes;
    f.click("cmdSaveFile");
    QCOMPARE(f.desktop.questions.size(), 1);
    QVERIFY(f.desktop.questions[0].contains(path));
    QCOMPARE(test::readBytes(path).startsWith("<Html>"), yes);
    // With "replace" this also catches a page written over the old file without cutting it short:
    // it would start with the right tag but still be 5000 bytes long. With "keep" the size must be
    // unchanged.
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
    // One entry for each dialog shown, the cancelled one included: the first starts with no name,
    // the second with the path just saved. The outer parentheses keep the comma between the braces
    // from splitting the macro's arguments.
    QCOMPARE(f.desktop.saveInitials, (QStringList{QString(), path}));
}

void TestResultPage::resultBoxScrollsAndCopiesTheWholePage()
{
    WindowFixture f;
    // The number keeps the 300 file names apart; the sixty w's make each entry's line too wide for
    // the box.
    for (int i = 0; i < 300; ++i) {
        QVERIFY(test::writeBytes(f.favourites(),
                                 QStringLiteral("F/%1 ").arg(i) + QString(60, u'w') + ".url",
                                 test::shortcut("http://p/")));
    }
    QVERIFY(f.openOnTemplatePage("t.html", kTemplate));
    f.click("cmdExe");
    auto* txtRes = f.get<PageView>("txtRes");
    QCOMPARE(txtRes->toPlainText(), f.window->state().PageText);
    // A page longer and wider than the box: both scroll bars have somewhere to go.
    QVERIFY(txtRes->verticalScrollBar()->maximum() > 0);
    // If either maximum were 0, the scrolling checks below would prove nothing.
    QVERIFY(txtRes->horizontalScrollBar()->maximum() > 0);
    txtRes->setFocus();
    QTest::keyClick(txtRes, Qt::Key_PageDown);
    QVERIFY(txtRes->verticalScrollBar()->value() > 0);
    QTest::keyClick(txtRes, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(txtRes->verticalScrollBar()->value(), txtRes->verticalScrollBar()->maximum());
    // Ctrl+C copies nothing until Ctrl+A has selected the page; then the page, exactly.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The clipboard is given a known text first, so a copy of nothing can be told from one that
    // empties the clipboard.
    QTest::keyClick(txtRes, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(txtRes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(txtRes, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), f.window->state().PageText);
}

void TestResultPage::linesEndAtCrLfCrOrLf_data()
{
    // A text of n line ends has n + 1 lines, so one that finishes with a line end has an empty
    // last line, and an empty text has one line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("no line end") << "abc" << QStringList{"abc"};
    QTest::newRow("CR LF") << "a\r\nbc\r\n" << QStringList{"a", "bc", ""};
    QTest::newRow("LF alone") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("CR alone") << "a\rb\r" << QStringList{"a", "b", ""};
    // Only CR followed by LF counts as one end. Here LF ends "a" and CR then ends an empty line.
    QTest::newRow("LF CR is two") << "a\n\rb" << QStringList{"a", "", "b"};
    // The first CR stands alone and ends "a"; the second pairs with the LF and ends an empty line.
    // Pairing must look at the character after a CR, not before it.
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("mixed, Japanese") << "日本\r\n\n語\rx\r\n"
                                     << QStringList{"日本", "", "語", "x", ""};
    QTest::newRow("line ends only") << "\r\n\r\n" << QStringList{"", "", ""};
}

void TestResultPage::linesEndAtCrLfCrOrLf()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    PageView view;
    view.setPlainText(text);
    QStringList seen;
    for (int i = 0; i < view.lineCount(); ++i)
        seen << view.line(i).toString();
    QCOMPARE(seen, lines);
    // Splitting into lines must not alter the text: mixed line ends come back as they went in.
    QCOMPARE(view.toPlainText(), text);
}

void TestResultPage::keyboardSelects_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("selected"); // what Ctrl+C copies
    QTest::addColumn<int>("caret");
    // Plain ints, as the Keys pairs hold, so that 0 can stand for no modifier and two can be
    // joined with |.
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Right moves one character")
        << Keys{{Qt::Key_Right, 0}, {Qt::Key_Right, 0}, {Qt::Key_Right, shift}} << "c" << 3;
    QTest::newRow("Shift+End to the line's end") << Keys{{Qt::Key_End, shift}} << "abc def" << 7;
    QTest::newRow("Shift+Down takes the CR LF along")
        << Keys{{Qt::Key_Down, shift}} << "abc def\r\n"
        << 9;
    // From 7, the end of "abc def", one step lands on 9. The caret never rests at 8, between CR
    // and LF.
    QTest::newRow("the line break is one step")
        << Keys{{Qt::Key_End, 0}, {Qt::Key_Right, shift}} << "\r\n"
        << 9;
    QTest::newRow("Home to the line's start") << Keys{{Qt::Key_Down, 0},
                                                      {Qt::Key_Down, 0},
                                                      {Qt::Key_Down, 0},
                                                      {Qt::Key_End, 0},
                                                      {Qt::Key_Home, shift}}
                                              << "klm 日本語" << 17;
    // The text is the same as for Ctrl+A, but made backwards: the anchor is at 30 and the caret at
    // 0.
    QTest::newRow("Ctrl+Shift+Home from the end selects all")
        << Keys{{Qt::Key_End, ctrl}, {Qt::Key_Home, ctrl | shift}} << kText << 0;
    QTest::newRow("Left over a Japanese character") << Keys{{Qt::Key_Down, 0},
                                                            {Qt::Key_Down, 0},
                                                            {Qt::Key_Down, 0},
                                                            {Qt::Key_End, 0},
                                                            {Qt::Key_Left, shift}}
                                                    << "語" << 23;
    QTest::newRow("Left at a line's start goes to the end of the one before")
        << Keys{{Qt::Key_Down, 0}, {Qt::Key_Left, shift}} << "\r\n"
        << 7;
    // The column is counted in characters and remembered. End and Left put the caret at 6; Down
    // stops at 13, the end of "ghij", then at 15 on the empty line; the last Down returns to
    // column 6, at 17 + 6 = 23. Forgetting the column on a short line would end at 17.
    QTest::newRow("Up and Down keep the column through shorter lines")
        << Keys{{Qt::Key_End, 0},
                {Qt::Key_Left, 0},
                {Qt::Key_Down, 0},
                {Qt::Key_Down, 0},
                {Qt::Key_Down, shift}}
        << "\r\nklm 日本" << 23;
    // The caret goes 0, 9, 15 and back to 9 while the anchor stays at 0.
    QTest::newRow("Shift+Up shrinks what Shift+Down grew")
        << Keys{{Qt::Key_Down, shift}, {Qt::Key_Down, shift}, {Qt::Key_Up, shift}} << "abc def\r\n"
        << 9;
    // Shift+End selects 0 to 7. Left then goes to the selection's start, 0, and not to 6, one
    // before the caret; Shift+Right from there takes "a".
    QTest::newRow("an arrow without Shift ends the selection at its side")
        << Keys{{Qt::Key_End, shift}, {Qt::Key_Left, 0}, {Qt::Key_Right, shift}} << "a" << 1;
    // Column 1 of the last line is 26 + 1 = 27, so the selection runs from 1 for 26 characters.
    QTest::newRow("Shift+PgDn past the end stops on the last line, in its column")
        << Keys{{Qt::Key_Right, 0}, {Qt::Key_PageDown, shift}} << kText.mid(1, 26) << 27;
    // The end of "last" is column 4, so the caret lands at 4 on the first line and everything
    // after it is selected.
    QTest::newRow("Shift+PgUp back to the first line")
        << Keys{{Qt::Key_End, ctrl}, {Qt::Key_PageUp, shift}} << kText.mid(4) << 4;
    QTest::newRow("Ctrl+A") << Keys{{Qt::Key_A, ctrl}} << kText << int(kText.size());
    QTest::newRow("Ctrl+End at the very end, past the last line's text")
        << Keys{{Qt::Key_End, ctrl | shift}} << kText << int(kText.size());
}

void TestResultPage::keyboardSelects()
{
    QFETCH(Keys, keys);
    QFETCH(QString, selected);
    QFETCH(int, caret);
    ShownView shown;
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(&shown.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The caret is checked apart from the text because the same text can be selected from either
    // end.
    QCOMPARE(shown.view.cursorPosition(), caret);
    // Set anew for each row, so that a Ctrl+C that does nothing shows up as "before" and not as
    // what an earlier row copied.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), selected);
}

void TestResultPage::mouseSelects_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a drag") << "drag"
                            << "bc d";
    QTest::newRow("a drag across lines") << "drag-lines"
                                         << "def\r\nghij\r\n\r\nklm";
    QTest::newRow("a drag backwards") << "drag-back"
                                      << "bc d";
    QTest::newRow("a double-click takes the word") << "double"
                                                   << "def";
    QTest::newRow("a double-click on Japanese") << "double-japanese"
                                                << "日本語";
    QTest::newRow("a triple-click takes the line and its end") << "triple"
                                                               << "ghij\r\n";
    QTest::newRow("Shift+click makes the selection reach there") << "shift-click"
                                                                 << "abc de";
}

void TestResultPage::mouseSelects()
{
    QFETCH(QString, how);
    QFETCH(QString, selected);
    ShownView shown;
    PageView& view = shown.view;
    QWidget* area = view.viewport();
    const auto at = [&](qsizetype position) { return view.pointOf(position); };
    if (how == "drag" || how == "drag-back" || how == "drag-lines") {
        // The positions follow the table in the data: 1 to 5 is "bc d", 5 to 1 the same backwards,
        // and 4 to 20 runs from the "d" of "def" up to the space after "klm".
        const qsizetype from = how == "drag-back" ? 5 : (how == "drag-lines" ? 4 : 1);
        const qsizetype to = how == "drag-back" ? 1 : (how == "drag-lines" ? 20 : 5);
        // Each point is a character's middle: the press falls before it only on the left half.
        QTest::mousePress(area, Qt::LeftButton, {}, at(from) - QPoint(2, 0));
        // Built by hand so that the move reports the left button as held, which is what makes it a
        // drag. The button that caused the event is none, as for any move.
        QMouseEvent move(QEvent::MouseMove, at(to) - QPoint(2, 0), area->mapToGlobal(at(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, {}, at(to) - QPoint(2, 0));
    } else if (how == "double") {
        // Position 5 is the "e" of "def", inside the word, so the selection has to grow both ways
        // from it.
        QTest::mouseDClick(area, Qt::LeftButton, {}, at(5));
    } else if (how == "double-japanese") {
        QTest::mouseDClick(area, Qt::LeftButton, {}, at(22));
    } else if (how == "triple") {
        QTest::mouseDClick(area, Qt::LeftButton, {}, at(10));
        // The third click comes at the same point as the double-click, the "h" of "ghij", and
        // widens the selection from the word to the line with its CR LF.
        QTest::mouseClick(area, Qt::LeftButton, {}, at(10));
    } else if (how == "shift-click") {
        QTest::mouseClick(area, Qt::LeftButton, {}, at(0) - QPoint(2, 0));
        // The plain click puts the anchor at 0; with Shift held the anchor stays there and only
        // the caret moves, to 6.
        QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, at(6) - QPoint(2, 0));
    }
    QCOMPARE(view.selectedText(), selected);
}

void TestResultPage::findsForwardBackwardAndRound()
{
    ShownView shown;
    PageView& view = shown.view;
    // Each search goes on from the selection the last one left, so the order of these calls
    // matters. Both cases of the letter sought are used, to show that neither side's case counts.
    QVERIFY(view.find(QStringLiteral("A")));
    QCOMPARE(view.anchorPosition(), 0); // letters in either case
    QVERIFY(view.find(QStringLiteral("A")));
    QCOMPARE(view.anchorPosition(), 27); // the "a" of "last"
    QVERIFY(view.find(QStringLiteral("A")));
    QCOMPARE(view.anchorPosition(), 0); // round from the start again
    QVERIFY(view.find(QStringLiteral("a"), false));
    QCOMPARE(view.anchorPosition(), 27); // backward from the first: round from the end
    QVERIFY(view.find(QStringLiteral("a"), false));
    QCOMPARE(view.anchorPosition(), 0);
    QVERIFY(view.find(QStringLiteral("日本")));
    QCOMPARE(view.selectedText(), QStringLiteral("日本"));
    QVERIFY(!view.find(QStringLiteral("nowhere")));
    QCOMPARE(view.selectedText(), QStringLiteral("日本")); // left as it was
}

void TestResultPage::backwardSearchSkipsWhatOverlapsTheSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor"); // the selection before, made backwards: anchor after caret
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("sought");
    // A match counts as before the selection only if it ends at or before the selection's start.
    // In the first row the selection is 4 to 6: the "aa" at 3 reaches into it and is passed over,
    // so the one at 0 is found.
    QTest::addColumn<int>("found"); // where the new selection starts
    // "aa_aaa": "aa" at 0, 3 and 4.
    QTest::newRow("over the selection's start, to the one before")
        << "aa_aaa" << 6 << 4 << "aa" << 0;
    QTest::newRow("just before the selection") << "aa_aaa" << 5 << 3 << "aa" << 0;
    // The selection is 2 to 4. The match at 1 overlaps it, while the one at 0 ends exactly at 2
    // and is taken.
    QTest::newRow("a match ending where the selection starts") << "aaaa" << 4 << 2 << "aa" << 0;
    QTest::newRow("nothing before: round to the last") << "aa_aaa" << 2 << 0 << "aa" << 4;
    QTest::newRow("a caret alone, inside a match") << "xabcx" << 2 << 2 << "abc" << 1;
}

void TestResultPage::backwardSearchSkipsWhatOverlapsTheSelection()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, sought);
    QFETCH(int, found);
    PageView view;
    view.setPlainText(text);
    view.setCursorPosition(anchor);
    // The second argument keeps the anchor and moves the caret alone, which makes the selection.
    // Where both positions are equal it stays empty.
    view.setCursorPosition(caret, true);
    QVERIFY(view.find(sought, false));
    QCOMPARE(view.anchorPosition(), found);
    // What is found is selected forwards, anchor first, even when the search went backward and the
    // old selection was made the other way round.
    QCOMPARE(view.cursorPosition(), found + sought.size());
}

void TestResultPage::findBarOpensSearchesAndCloses()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    auto* txtRes = f.get<PageView>("txtRes");
    txtRes->setFocus();
    QTest::keyClick(txtRes, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = txtRes->findField();
    QVERIFY(field->isVisible());
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("br"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(txtRes->selectedText(), QStringLiteral("BR"));
    const qsizetype first = txtRes->anchorPosition();
    // Return in the find box searches forward, with Shift backward.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier); // the only one: round to itself
    QCOMPARE(txtRes->anchorPosition(), first);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isVisible());
    QVERIFY(txtRes->hasFocus());
    // Copying after the bar has closed shows that closing it leaves the match selected and sends
    // the keys to the page again.
    QTest::keyClick(txtRes, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("BR"));
}

void TestResultPage::aMatchShowsWholeClearOfTheFindBar()
{
    // Forty lines; the match is the last line's, so far right that the view must scroll to it,
    // and the first line's start, far left of a view scrolled right.
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString(300, u'x') + QStringLiteral("\r\n");
    // START joins the first line, and the y's and NEEDLE make a line of their own after the forty,
    // with no line end.
    text = QStringLiteral("START") + text + QString(200, u'y') + QStringLiteral("NEEDLE");
    PageView view;
    view.resize(400, 200);
    view.setPlainText(text);
    view.show();
    view.openFind();
    QTest::keyClicks(view.findField(), QStringLiteral("needle"));
    QTest::keyClick(view.findField(), Qt::Key_Return);
    QCOMPARE(view.selectedText(), QStringLiteral("NEEDLE"));
    // pointOf gives the middle of a character, so half a line's height below it is the character's
    // bottom, which must not reach under the find box. The point is first mapped from the viewport
    // to the view, to be compared with the box's place there.
    const auto clearOfTheBar = [&](qsizetype position) {
        const QPoint at = view.viewport()->mapTo(&view, view.pointOf(position));
        const int half = view.fontMetrics().height() / 2;
        return at.y() + half <= view.findField()->geometry().top() &&
               view.viewport()->rect().contains(view.pointOf(position));
    };
    QVERIFY(clearOfTheBar(view.anchorPosition()));
    // The caret stands after the match, so one less is its last letter.
    QVERIFY(clearOfTheBar(view.cursorPosition() - 1));
    // Round to the start, the view scrolled so that the match's end shows and its start not:
    // the first character shows whole, not cut at the left edge.
    view.verticalScrollBar()->setValue(0);
    view.horizontalScrollBar()->setValue(
        view.fontMetrics().horizontalAdvance(QStringLiteral("ST")));
    // The text is replaced without a search. The Return below starts one from the end of NEEDLE,
    // the end of the text, so it can only find START by going round.
    view.findField()->setText(QStringLiteral("start"));
    QTest::keyClick(view.findField(), Qt::Key_Return);
    QCOMPARE(view.anchorPosition(), 0);
    // The middle of the "S" could be in view with its left half cut off, so half its width is
    // taken away to get its left edge.
    const int left = view.pointOf(0).x() - view.fontMetrics().horizontalAdvance(u'S') / 2;
    QVERIFY2(left >= 0, qPrintable(QString::number(left)));
    QVERIFY(clearOfTheBar(0));
}

void TestResultPage::findBarSaysWhenNothingMatches()
{
    ShownView shown;
    PageView& view = shown.view;
    view.openFind();
    QTest::keyClicks(view.findField(), QStringLiteral("nowhere"));
    // Typing alone does not search, so nothing is reported until Return.
    QVERIFY(!view.findFailed());
    QTest::keyClick(view.findField(), Qt::Key_Return);
    QVERIFY(view.findFailed());
    // Said to a screen reader too, as the find box's description.
    QCOMPARE(view.findField()->accessibleDescription(), QStringLiteral("見つかりません"));
    // The message is a label inside the find box itself, so it is looked for among the field's
    // children.
    const auto said = view.findField()->findChildren<QLabel*>();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first()->text(), QStringLiteral("見つかりません"));
    QVERIFY(said.first()->isVisible());
    // Typing again takes it back; a match keeps it away.
    QTest::keyClick(view.findField(), Qt::Key_Backspace);
    QVERIFY(!view.findFailed());
    // The description has to go along with the label, or a screen reader would keep announcing a
    // failure no longer shown.
    QCOMPARE(view.findField()->accessibleDescription(), QString());
    view.findField()->setText(QStringLiteral("def"));
    QTest::keyClick(view.findField(), Qt::Key_Return);
    QVERIFY(!view.findFailed());
    QCOMPARE(view.selectedText(), QStringLiteral("def"));
}

void TestResultPage::ctrlSSaves()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    f.window->activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so without the wait the key
    // could be lost.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    const QString path = f.dir.path() + "/by-keyboard.html";
    f.desktop.saveAnswers << path;
    QTest::keyClick(f.get("txtRes"), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f.desktop.saveInitials.size(), 1); // the button shows itself pressed first
    QVERIFY(test::readBytes(path).startsWith("<Html>"));
    // Not on the template page, where 保存 saves a template and asks for its name.
    f.click("cmdBack2");
    QTest::keyClick(f.get("txtTitle"), Qt::Key_S, Qt::ControlModifier);
    // That nothing happens cannot be polled for, so the test allows time for a late button press
    // to open a dialog before it counts again.
    QTest::qWait(300);
    QCOMPARE(f.desktop.saveInitials.size(), 1);
}

void TestResultPage::aSelectionIsThePrimarySelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no primary selection (X11 has; run under Xvfb to see it)");
    ShownView shown;
    clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
    QTest::keyClick(&shown.view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("abc def"));
    // Only this one text is ruled out, as the clipboard may still hold whatever an earlier test
    // copied. A test that left "abc def" there would make this fail.
    QCOMPARE(clipboard->text(QClipboard::Clipboard) == QStringLiteral("abc def"), false);
}

void TestResultPage::shiftLeftTakesAWholeEmoji()
{
    PageView view;
    // The emoji lies outside the 16-bit range and takes two QChars, so the text is 4 long: "ab" at
    // 0 and 1, the pair at 2 and 3.
    view.setPlainText(QStringLiteral("ab\U0001F600"));
    view.show();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view.selectedText(), QStringLiteral("\U0001F600"));
    // One step goes from 4 to 2. Stopping at 3 would split the pair and select half a character.
    QCOMPARE(view.cursorPosition(), 2);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    // The step back has to cross both halves as well: the caret meets the anchor at 4 again, and
    // the selection is empty.
    QCOMPARE(view.selectedText(), QString());
    QCOMPARE(view.cursorPosition(), 4);
}

// Widgets and the clipboard need the QApplication this main creates. The moc file comes after the
// class because the class is declared in this source file and not in a header.
QTEST_MAIN(TestResultPage)
#include "tst_resultpage.moc"
