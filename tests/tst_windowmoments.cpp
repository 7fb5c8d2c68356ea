// The window moment by moment as a user meets it: what the template box shows across page
// moves, the wheel over the closed drop-down, focus and 追加, Enter on buttons, ending during
// 作成, the splash's two lines, and the message boxes.

#include "WindowFixture.h"
#include "app/SplashWindow.h"
#include "pagegen/LinkPageBuilder.h"
#include "platform/gui/SystemDesktop.h"
#include "templates/TemplateFile.h"
#include "ui/PageView.h"

#include <QDialogButtonBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

using namespace zelm;
using test::WindowFixture;

namespace {

// The text between the start and end marks is the part a page repeats for each entry, with
// [#TITLE#] replaced by the entry's title, so an entry e0 becomes "[e0]" here. The other template
// wraps the mark in parentheses instead, which lets a test tell from a file's bytes which of the
// two it came from.
const QByteArray kCards = "<title>Cards</title><!--start-->[#TITLE#]<!--end-->";
const QByteArray kOther = "<title>Other</title><!--start-->(#TITLE#)<!--end-->";

// Both templates in the Sample folder and one favourite, on the template page.
[[nodiscard]] bool openWithTwoTemplates(WindowFixture& f)
{
    // The files are written before the window opens, and the || chain stops at the first failure,
    // so the window never opens on a half-prepared folder.
    if (!f.writeTemplate("Cards.html", kCards) || !f.writeTemplate("Other.html", kOther) ||
        !test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://s/")) || !f.open())
        return false;
    f.addAllFavourites();
    f.click("cmdNext");
    // Exactly two: the box lists both templates and adds no blank or placeholder row of its own.
    return f.cmbMain()->count() == 2;
}

// Two favourites, the window open and the folder searched.
// One favourite, added, and the Cards template chosen: the template page, ready for 作成.
[[nodiscard]] bool openOnTemplatePageWithOneSite(WindowFixture& f)
{
    // A failed write or open gives false here, so callers wrap the call in QVERIFY and stop before
    // they touch a window that is not ready.
    if (!f.writeTemplate("Cards.html", kCards) ||
        !test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://s/")) || !f.open())
        return false;
    f.txtFolder()->setText(f.favourites());
    f.addAllFavourites();
    f.click("cmdNext");
    return f.chooseTemplate("Cards.html");
}

// The warning a folder that cannot be searched gives: a path, then the reason on a line.
QString notSearched(const QString& path)
{
    // Both values go into one arg call, which fills %1 and %2 together. With two chained calls, a
    // path that itself held "%2" would swallow the reason.
    return QStringLiteral("フォルダ「%1」を検索できませんでした。\n%2")
        .arg(path, QStringLiteral("ファイルまたはフォルダがありません。"));
}

// Enters the name as key presses, so the line edit reports it as the user's editing; setText would
// not send textEdited.
void typeTemplateName(const WindowFixture& f, const QString& name)
{
    // Key clicks insert at the cursor, so the old text has to go first or the new name would be
    // joined to it.
    f.cmbMain()->lineEdit()->clear();
    QTest::keyClicks(f.cmbMain()->lineEdit(), name);
}

} // namespace

// Each test slot builds its own fixture or dialog on the stack, so nothing carries over from one
// slot or data row to the next. A slot ending in _data supplies the rows for the slot of the same
// name, which reads them by column name with QFETCH.
class TestWindowMoments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void templateBoxHoldsOnlyWhatTheUserChose_data();
    void templateBoxHoldsOnlyWhatTheUserChose();
    void wheelOverTheClosedBoxChangesNothing();
    void listGainingFocusLeavesAddDisabled();
    void tickingWithTheMouseMakesTheRowCurrent();
    void tickingWithSpaceEnablesAdd();
    void focusAfterCreateIsThePage_data();
    void focusAfterCreateIsThePage();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void closingDuringCreateEndsAtTheNextPause();
    void createIsOffDuringItsPauses();
    void messagesShowTheirTextAsTyped();
    void returnInTheReplaceQuestionAnswersNo_data();
    void returnInTheReplaceQuestionAnswersNo();
    void splashTitleStaysLargerThanTheCredit();
    void messagesBreakOnlyAtTheirLineBreaks();
    void longMessagesFitTheScreen();
    void aFileNoBrowserOpensIsNamed_data();
    void aFileNoBrowserOpensIsNamed();
    void aMessageTallerThanTheScreenScrolls();
    void lettersAnswerAQuestion_data();
    void lettersAnswerAQuestion();
};

void TestWindowMoments::templateBoxHoldsOnlyWhatTheUserChose_data()
{
    // A step is "type NAME", "choose NAME", "back", "next" or "save". Any other word matches no
    // branch in the test and is passed over silently, so a misspelt step weakens its row without
    // failing it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");   // the box's text at the end
    QTest::addColumn<QString>("written"); // the file 保存 wrote, or "" for none
    QTest::addColumn<QString>("warning"); // what 保存 said, or "" for nothing
    const QString askName = QStringLiteral("テンプレートの名前を入力してください。");
    // An untouched box: 保存 writes nothing and says nothing. The next two rows also save with an
    // empty box, but after the user had put a name there, and they expect the warning.
    QTest::newRow("first arrival") << QStringList{"save"} << ""
                                   << ""
                                   << "";
    QTest::newRow("a name typed, then back and next")
        << QStringList{"type mine.html", "back", "next", "save"} << ""
        << "" << askName;
    // The trip to the other page empties the box even of a listed template, so this 保存 must leave
    // Other.html as it was.
    QTest::newRow("a template chosen after typing, then back and next")
        << QStringList{"type x", "choose Other.html", "back", "next", "save"} << ""
        << "" << askName;
    // Choosing replaces the typed x, and 保存 then writes over the chosen file, so the folder gains
    // no new name.
    QTest::newRow("a template chosen and saved")
        << QStringList{"type x", "choose Other.html", "save"} << "Other.html"
        << "Other.html"
        << "";
    // The only save comes before the page moves, so the box ends empty with no warning given.
    QTest::newRow("after a template save")
        << QStringList{"type mine.html", "save", "back", "next"} << ""
        << "mine.html"
        << "";
}

void TestWindowMoments::templateBoxHoldsOnlyWhatTheUserChose()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QFETCH(QString, warning);
    WindowFixture f;
    QVERIFY(openWithTwoTemplates(f));
    QCOMPARE(f.cmbMain()->currentText(), QString());
    for (const QString& step : steps) {
        // The numbers are the lengths of the prefixes with their space: "type mine.html" from
        // position 5 is "mine.html", and "choose " is 7 long.
        if (step.startsWith("type "))
            typeTemplateName(f, step.mid(5));
        else if (step.startsWith("choose "))
            QVERIFY(f.chooseTemplate(step.mid(7)));
        else if (step == "back")
            f.click("cmdBack");
        else if (step == "next")
            f.click("cmdNext");
        else if (step == "save")
            f.click("cmdSave");
        // The box never shows a template the user did not type or choose.
        const QString text = f.cmbMain()->currentText();
        // Checked after every step, not just at the end, so a name that appears briefly is caught
        // too. The text is looked up in the row's whole list of steps, including those still to
        // come.
        QVERIFY2(text.isEmpty() || steps.contains("type " + text) ||
                     steps.contains("choose " + text),
                 qPrintable(step + ": " + text));
    }
    QCOMPARE(f.cmbMain()->currentText(), shown);
    // Whole lists are compared, so a second warning fails the row as surely as a missing one.
    QCOMPARE(f.desktop.warnings, warning.isEmpty() ? QStringList{} : QStringList{warning});
    // 保存 wrote the file named, and no other.
    const QStringList files = QDir(f.sampleFolder()).entryList(QDir::Files, QDir::Name);
    // Start from the two prepared templates and add the written name only if it is new:
    // "mine.html" makes three files, while "Other.html" leaves two.
    QStringList expected{"Cards.html", "Other.html"};
    if (!written.isEmpty() && !expected.contains(written))
        expected << written;
    // Sorted to match the listing by name. Capitals come before small letters, so mine.html goes
    // last, after Other.html.
    expected.sort();
    QCOMPARE(files, expected);
    QCOMPARE(test::readBytes(f.sampleFolder() + "/Cards.html"), kCards);
    // A template that was saved over need not keep its exact bytes, so only its repeated part is
    // looked for; an untouched one must match byte for byte.
    if (written != "Other.html")
        QCOMPARE(test::readBytes(f.sampleFolder() + "/Other.html"), kOther);
    else
        QVERIFY(test::readBytes(f.sampleFolder() + "/Other.html").contains("(#TITLE#)"));
}

void TestWindowMoments::wheelOverTheClosedBoxChangesNothing()
{
    WindowFixture f;
    QVERIFY(openWithTwoTemplates(f));
    QVERIFY(f.chooseTemplate("Cards.html"));
    // An edit that exists in no template file: had the wheel loaded a template, even the same one
    // again, this text would be gone.
    f.txtMain()->setText(QStringLiteral("my own edit"));
    f.get<QWidget>("cmdExe")->setFocus(); // the box itself has no focus
    const QString title = f.get<QLineEdit>("txtTitle")->text();
    const QString body = f.txtBody()->text();
    const QPointF at(f.cmbMain()->rect().center());
    // One wheel notch each way, 120 being Qt's unit for a notch. In a list of two, the chosen row
    // has a neighbour on one side only, so a single direction might pass simply because there was
    // nowhere to go.
    for (const int delta : {-120, 120}) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QWheelEvent wheel(at, f.cmbMain()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.cmbMain(), &wheel);
    }
    QCOMPARE(f.cmbMain()->currentText(), QStringLiteral("Cards.html"));
    QCOMPARE(f.get<QLineEdit>("txtTitle")->text(), title);
    QCOMPARE(f.txtBody()->text(), body);
    QCOMPARE(f.txtMain()->text(), QStringLiteral("my own edit"));
}

void TestWindowMoments::listGainingFocusLeavesAddDisabled()
{
    WindowFixture f;
    QVERIFY(f.openWithTwoFavourites());
    f.button("cmdSearch")->setFocus();
    QTest::keyClick(f.button("cmdSearch"), Qt::Key_Tab); // to 全選択, then on to the list
    // Focus is set outright with the reason a Tab would give, so the test does not depend on how
    // many stops lie between the button and the list.
    f.lstFilePath()->setFocus(Qt::TabFocusReason);
    QVERIFY(f.lstFilePath()->hasFocus());
    QVERIFY(!f.button("cmdAdd")->isEnabled());
    // A move in the list is the user's own, and enables it.
    QTest::keyClick(f.lstFilePath(), Qt::Key_Down);
    QVERIFY(f.button("cmdAdd")->isEnabled());
}

void TestWindowMoments::tickingWithTheMouseMakesTheRowCurrent()
{
    WindowFixture f;
    QVERIFY(f.openWithTwoFavourites());
    CheckList* list = f.lstFilePath();
    // Row 1 is the second one. Row 0 would prove less, since it might be current without the
    // click.
    f.clickTickBox(1);
    QVERIFY(list->isTicked(1));
    QCOMPARE(list->currentIndex().row(), 1);
    QVERIFY(f.button("cmdAdd")->isEnabled());
}

void TestWindowMoments::tickingWithSpaceEnablesAdd()
{
    WindowFixture f;
    QVERIFY(f.openWithTwoFavourites());
    CheckList* list = f.lstFilePath();
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->hasFocus());
    QVERIFY(!f.button("cmdAdd")->isEnabled());
    QTest::keyClick(list, Qt::Key_Space);
    // Space acts on the current row, so the row is asked of the list rather than assumed.
    QVERIFY(list->isTicked(list->currentIndex().row()));
    QVERIFY(f.button("cmdAdd")->isEnabled());
    // The program's own ticks are no user's: 全解除 leaves 「追加」 off.
    f.click("cmdNot");
    QVERIFY(!f.button("cmdAdd")->isEnabled());
}

void TestWindowMoments::focusAfterCreateIsThePage_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("作成 clicked") << false;
    QTest::newRow("作成 by Enter") << true;
}

// Runs 作成 by mouse or by key and expects the same end: the page is visible and holds the focus.
void TestWindowMoments::focusAfterCreateIsThePage()
{
    QFETCH(bool, byEnter);
    WindowFixture f;
    QVERIFY(openOnTemplatePageWithOneSite(f));
    if (byEnter) {
        f.button("cmdExe")->setFocus();
        QTest::keyClick(f.button("cmdExe"), Qt::Key_Return);
    } else {
        f.click("cmdExe");
    }
    QVERIFY(f.get("txtRes")->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.get("txtRes"));
    // One more Enter keeps the page: 「終了」 is not what it presses.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!f.window->isEnding());
    QVERIFY(f.get("txtRes")->isVisible());
}

void TestWindowMoments::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    // Return and the keypad's Enter are separate keys in Qt, so both appear among the rows. They
    // travel as int and are turned back into Qt::Key when pressed.
    QTest::addColumn<int>("key");
    QTest::newRow("検索, Return") << "cmdSearch" << int(Qt::Key_Return);
    QTest::newRow("次へ→, Enter") << "cmdNext" << int(Qt::Key_Enter);
    QTest::newRow("作成, Return") << "cmdExe" << int(Qt::Key_Return);
}

void TestWindowMoments::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    WindowFixture f;
    QVERIFY(f.writeTemplate("Cards.html", kCards));
    QVERIFY(test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://s/")));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    // Each button needs more preparation than the one before: 検索 only a folder, 次へ→ also an added
    // favourite, 作成 also the template page with a template chosen.
    if (button != "cmdSearch") {
        f.addAllFavourites();
        if (button == "cmdExe") {
            f.click("cmdNext");
            QVERIFY(f.chooseTemplate("Cards.html"));
        }
    }
    QPushButton* pressed = f.button(button.toLatin1().constData());
    // A disabled or hidden button ignores the key, so this separates a faulty setup from a key
    // that does not work.
    QVERIFY(pressed->isEnabled() && pressed->isVisible());
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    // What shows that the press arrived: the one favourite found, the template page, or the
    // finished page.
    if (button == "cmdSearch")
        QCOMPARE(f.lstFilePath()->count(), 1);
    else if (button == "cmdNext")
        QVERIFY(f.cmbMain()->isVisible());
    else
        QVERIFY(f.get("txtRes")->isVisible());
    // Enter elsewhere presses nothing: there is no default button.
    QTest::keyClick(f.txtFolder(), Qt::Key_Return);
    QCOMPARE(f.desktop.unscripted, 0);
}

// Closes the window while 作成 is at work and checks from the window's state how far it got. The
// event loop must really run here, because the close is delivered only when 作成 lets events
// through.
void TestWindowMoments::closingDuringCreateEndsAtTheNextPause()
{
    constexpr int kEntries = 20000;
    WindowFixture f;
    for (int i = 0; i < kEntries; ++i) {
        // 500 files to a folder gives 40 folders, F0 to F39: e499 lies in F0 and e500 in F1.
        QVERIFY(test::writeBytes(f.favourites(), QStringLiteral("F%1/e%2.url").arg(i / 500).arg(i),
                                 test::shortcut("http://e/")));
    }
    QVERIFY(f.openOnTemplatePage("Cards.html", kCards));
    QCOMPARE(f.lstEdit()->count(), kEntries);
    // 作成 starts from the event loop; the close box is pressed during its first pause.
    QTimer::singleShot(0, f.window.get(), [&] {
        // The close is queued before the click, so it is already waiting when 作成 first handles
        // events. Queued after the click, it would come only once the work was over.
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        f.click("cmdExe");
    });
    // If the close does not end the loop, this ends it after 60 seconds with code 1, and the
    // comparison with 0 fails instead of the test hanging.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    failsafe.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!f.window->isVisible());
    // The close came in the first pause, after the first entry: that one was built, no other
    // was read.
    QCOMPARE(f.window->state().entry.EntryTitle, QStringLiteral("e0"));
    // The head and a single entry, e0 put through the Cards template, with nothing after it: the
    // page was left where the close found it.
    QCOMPARE(
        f.window->state().PageText,
        PageHead(QStringLiteral("Cards"), QLatin1String(kCharsetLine) + QStringLiteral("\r\n")) +
            QStringLiteral("[e0]\r\n<BR>\r\n"));
    QVERIFY(!f.get("txtRes")->isVisible());
    QCOMPARE(f.get<PageView>("txtRes")->toPlainText(), QString()); // never filled
}

void TestWindowMoments::createIsOffDuringItsPauses()
{
    WindowFixture f;
    for (int i = 0; i < 50; ++i)
        QVERIFY(test::writeBytes(f.favourites(), QStringLiteral("e%1.url").arg(i),
                                 test::shortcut("http://e/")));
    QVERIFY(f.openOnTemplatePage("Cards.html", kCards));
    // A timer that fires in the first pause of 作成 sees the button as the user would.
    std::optional<bool> enabledInAPause;
    // Queued before the click for the same reason as a close would be: it can fire only while 作成
    // is handling events.
    QTimer::singleShot(0, f.window.get(),
                       [&] { enabledInAPause = f.button("cmdExe")->isEnabled(); });
    f.click("cmdExe");
    // Still empty if 作成 never paused. That must fail by itself, or the test would say nothing
    // about the button.
    QVERIFY(enabledInAPause.has_value());
    QCOMPARE(*enabledInAPause, false);
    QVERIFY(f.get("txtRes")->isVisible());
}

void TestWindowMoments::returnInTheReplaceQuestionAnswersNo_data()
{
    // 0 stands for no key: that row clicks はい with the mouse instead.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    // はい must be chosen: a Return pressed out of habit keeps the file.
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
    QTest::newRow("はい clicked") << 0 << true;
}

// Uses the real desktop, whose question blocks until it is answered. Everything that answers it
// must therefore be queued before askYesNo is called, and runs from the dialog's own event loop.
void TestWindowMoments::returnInTheReplaceQuestionAnswersNo()
{
    QFETCH(int, key);
    QFETCH(bool, yes);
    SystemDesktop desktop;
    // Owns both timers. When the test returns it is destroyed and they go with it, so the
    // ten-second one cannot reject a dialog of a later test.
    QObject context;
    QTimer::singleShot(0, &context, [key] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* box = QApplication::activeModalWidget();
        if (key == 0)
            box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Yes)->click();
        else
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
    });
    // Whatever happens, no dialog is left open to hold the test.
    QTimer::singleShot(10000, &context, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject();
    });
    QCOMPARE(
        desktop.askYesNo(nullptr, QStringLiteral("Zelm"),
                         QStringLiteral("「/tmp/page.html」は既にあります。\n置き換えますか？")),
        yes);
}

void TestWindowMoments::messagesShowTheirTextAsTyped()
{
    const QString text = QStringLiteral("「/home/a/<b>bold</b> &amp; co」を保存できませんでした。");
    MessageDialog box(nullptr, QStyle::SP_MessageBoxWarning, "Zelm", text, QDialogButtonBox::Ok,
                      QDialogButtonBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // What the label shows, as a selection gives it back: markup would show "bold & co".
    box.textLabel()->setSelection(0, int(text.size()));
    QCOMPARE(box.textLabel()->selectedText(), text);
    box.accept();
}

void TestWindowMoments::splashTitleStaysLargerThanTheCredit()
{
    SplashWindow splash({});
    auto* title = splash.findChild<QLabel*>("lblZelm");
    auto* credit = splash.findChild<QLabel*>("lblKEM");
    QVERIFY(title && credit);
    // Compared in points, so both fonts must be set in points: pointSizeF gives -1 for a font
    // sized in pixels.
    QVERIFY2(title->font().pointSizeF() > credit->font().pointSizeF(),
             qPrintable(QStringLiteral("%1 pt against %2 pt")
                            .arg(title->font().pointSizeF())
                            .arg(credit->font().pointSizeF())));
    // Both still fit their lines.
    QVERIFY(QFontMetrics(title->font()).height() <= title->height());
    QVERIFY(QFontMetrics(credit->font()).height() <= credit->height());
}

void TestWindowMoments::messagesBreakOnlyAtTheirLineBreaks()
{
    // Lines that fit two thirds of the screen are never broken.
    const QString path = QStringLiteral("/home/someone/お気に入り/長い名前");
    const QString text = notSearched(path);
    MessageDialog box(nullptr, QStyle::SP_MessageBoxWarning, "Zelm", text, QDialogButtonBox::Ok,
                      QDialogButtonBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* label = box.textLabel();
    // With word wrap off, the label breaks a line only where its text has a line break, and the
    // next check shows that the dialog added none.
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->text(), text);
    // The longest line fits the label whole.
    const QFontMetrics metrics(label->font());
    for (const QString& line : text.split(u'\n'))
        QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
    box.accept();
}

void TestWindowMoments::longMessagesFitTheScreen()
{
    QString path = QStringLiteral("/home/someone");
    // Twelve folders of 15 or 16 characters after a start of 13 make a path of 195, meant to be
    // too wide for one line.
    for (int i = 0; i < 12; ++i)
        path += QStringLiteral("/フォルダ%1-").arg(i) + QString(8, u'x');
    const QString text = notSearched(path);
    MessageDialog box(nullptr, QStyle::SP_MessageBoxWarning, "Zelm", text, QDialogButtonBox::Ok,
                      QDialogButtonBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    QVERIFY2(box.width() <= screen, qPrintable(QString::number(box.width())));
    const QString shown = box.textLabel()->text();
    const QStringList lines = shown.split(u'\n');
    // The message starts with two lines, the path and the reason, so a third can only come from a
    // break that the dialog put in.
    QVERIFY2(lines.size() > 2, qPrintable(shown)); // the path was broken
    const QFontMetrics metrics(box.textLabel()->font());
    // Two thirds of the screen is the limit for a line, in whole pixels: 1280 on a screen 1920
    // wide.
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= screen * 2 / 3, qPrintable(line));
    // Broken after a separator, nothing lost: the lines run on into the text as it was.
    for (qsizetype i = 0; i + 2 < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(u'/'), qPrintable(lines.at(i)));
    QCOMPARE(QString(shown).remove(u'\n'), QString(text).remove(u'\n'));
    box.accept();
}

void TestWindowMoments::aMessageTallerThanTheScreenScrolls()
{
    // 8,000 characters typed into the folder box, a line of the message a hundred of them.
    QString typed;
    // 99 characters and a line break, 80 times. The character changes from line to line and comes
    // round again after 40. With the message's own words this makes 82 lines before any are broken
    // further.
    for (int i = 0; i < 80; ++i)
        typed += QString(99, QChar(u'あ' + i % 40)) + u'\n';
    MessageDialog box(nullptr, QStyle::SP_MessageBoxWarning, "Zelm", notSearched(typed),
                      QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(box.height() <= screen.height(), qPrintable(QString::number(box.height())));
    auto* ok = box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isVisible());
    // The button's rectangle is mapped into the dialog's coordinates and must lie wholly inside. A
    // dialog cut to the screen's height could otherwise still have its button out of reach.
    QVERIFY(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
    // The whole text is there, to scroll through.
    auto* scroll = box.findChild<QScrollArea*>();
    QVERIFY(scroll && scroll->verticalScrollBar()->isVisible());
    // Line breaks are taken out of both sides, because the dialog may add some to fit the width;
    // every other character must remain, in order.
    QCOMPARE(QString(box.textLabel()->text()).remove(u'\n'),
             QString(notSearched(typed)).remove(u'\n'));
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(!box.isVisible());
}

void TestWindowMoments::lettersAnswerAQuestion_data()
{
    QTest::addColumn<int>("key");
    // The answer is the standard button's own value, and the dialog's result must equal it, not
    // QDialog's plain Accepted or Rejected.
    QTest::addColumn<int>("answer");
    QTest::newRow("Y") << int(Qt::Key_Y) << int(QDialogButtonBox::Yes);
    QTest::newRow("N") << int(Qt::Key_N) << int(QDialogButtonBox::No);
    QTest::newRow("Enter takes the default, いいえ")
        << int(Qt::Key_Return) << int(QDialogButtonBox::No);
}

void TestWindowMoments::lettersAnswerAQuestion()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    MessageDialog box(nullptr, QStyle::SP_MessageBoxQuestion, "Zelm",
                      QStringLiteral("置き換えますか？"),
                      QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Sent without a modifier to whatever has the focus, so a bare Y or N must be enough, with no
    // Alt.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key(key));
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), answer);
}

void TestWindowMoments::aFileNoBrowserOpensIsNamed_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("試見") << "cmdSample";
    QTest::newRow("保存") << "cmdSaveFile";
}

// Both buttons write a page and then ask the desktop to open it. With no browser to take it, the
// file must still exist and the warning must give its path.
void TestWindowMoments::aFileNoBrowserOpensIsNamed()
{
    QFETCH(QString, button);
    WindowFixture f;
    QVERIFY(openOnTemplatePageWithOneSite(f));
    f.desktop.noBrowser = true;
    const QString saved = f.dir.path() + "/page.html";
    // 保存 needs a page already made and a file name to be given, so 作成 runs first and the answer is
    // in place before the click. 試見 needs neither.
    if (button == "cmdSaveFile") {
        f.click("cmdExe");
        f.desktop.saveAnswers << saved;
    }
    f.click(button.toLatin1().constData());
    QCOMPARE(f.desktop.opened.size(), 1);
    // The path is taken from what the desktop was asked to open, because 試見 chooses its own file
    // and the test cannot know its name beforehand.
    const QString path = f.desktop.opened.first();
    QVERIFY(QFileInfo(path).isFile()); // written whole all the same
    QCOMPARE(f.desktop.warnings,
             QStringList{QStringLiteral("「%1」を開けるブラウザーがありませんでした。\n"
                                        "ファイルを手で開いてください。")
                             .arg(path)});
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindowMoments)
#include "tst_windowmoments.moc"
