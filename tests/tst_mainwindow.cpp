/*
 * Drives the main window by clicks, keys and the accessibility interface and checks what its three
 * pages show and do. A test makes a WindowFixture, writes the favourites it needs and opens the
 * window on the selection page or directly on the template page. From there cmdNext, cmdExe,
 * cmdBack and cmdBack2 lead between selection, template and result, and the window's state holds
 * the built page and its last entry. Building lets events run between entries; two tests set a
 * timer to change the window in that gap.
 */
#include "WindowFixture.h"
#include "ui/ControlTable.h"
#include "ui/PageView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

using namespace zelm;
using test::WindowFixture;

namespace {

// The text between the start and end marks becomes the entry pattern, the body tag before it the
// head part. There is no charset declaration here, though a built page has one. #BACK# is left to
// be filled so that a test can see whether that happened.
const QByteArray kTemplate = "<html><head><title>My page</title></head>\r\n"
                             "<body bgcolor=\"#BACK#\">\r\n"
                             "<!--start--><a href=\"#URL#\">#TITLE#</a> #KIND#<!--end-->\r\n"
                             "</body></html>\r\n";

QStringList visibleControls(const WindowFixture& f)
{
    // Names come in the order of kControls, not by place on the window, so an expected list has to
    // follow the table. The window must be open, as isVisible is false for the children of a
    // hidden one.
    QStringList names;
    for (const ControlSpec& spec : kControls) {
        QWidget* w = f.window->control(QString::fromLatin1(spec.name), spec.index);
        if (w->isVisible())
            names << w->objectName();
    }
    return names;
}

// The widget a user sees at the centre of a control's place.
QWidget* topmostAt(const WindowFixture& f, QWidget* control)
{
    // childAt passes over hidden widgets and goes down to the innermost one at the point.
    // geometry() is relative to the control's parent, so this works for direct children of the
    // window.
    return f.window->childAt(control->geometry().center());
}

// The innermost widget at a point may be a part of the control, such as the viewport of a text
// box, so a descendant counts as the control itself. A null shown, where nothing lies at the
// point, gives false.
bool shows(QWidget* shown, QWidget* control)
{
    return shown == control || (shown && control->isAncestorOf(shown));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateAtLoad();
    void eachPageTakesTheFocusWhereItsWorkIs();
    void windowIsFixedWithCloseBoxOnly();
    void noPageHasANamelessControl();
    void everyListItemIsCheckableToAScreenReader();
    void controlsAreNamedForAScreenReader_data();
    void controlsAreNamedForAScreenReader();
    void theResultBoxReadsAsText();
    void tabMovesByTabNumber();
    void textBoxesKeepTheirLineBreaks();
    void templatePageHidesTheCoveredLabels();
    void buttonsSharingAPlaceShowTheirPagesOwn_data();
    void buttonsSharingAPlaceShowTheirPagesOwn();
    void resultPageShowsOnlyItsSet();
    void pageChangesClearNothing();
    void backFromResultEnablesCreate();
    void createBuildsThePageIntoTheResultBox();
    void createLetsEventsRunBetweenEntries();
    void createReadsWhatAPauseChanged_data();
    void createReadsWhatAPauseChanged();
    void endButtonAndCloseBoxEndTheEventLoop_data();
    void endButtonAndCloseBoxEndTheEventLoop();
};

void TestMainWindow::stateAtLoad()
{
    WindowFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Zelm"));
    QStringList enabledButtons;
    // Gathers whatever buttons can be pressed, so a button enabled too early fails the comparison
    // just as a missing one does.
    for (const ControlSpec& spec : kControls) {
        if (spec.kind != ControlKind::Button)
            continue;
        QWidget* w = f.window->control(QString::fromLatin1(spec.name), spec.index);
        if (w->isVisible() && w->isEnabled())
            enabledButtons << w->objectName();
    }
    QCOMPARE(enabledButtons, (QStringList{"cmdFolder", "cmdOK"}));
    QVERIFY(f.lstFilePath()->isVisible());
    QVERIFY(!f.get("txtTitle")->isVisible());
    // Asks the window for its focus widget, which is known even while the window is not active.
    // QApplication::focusWidget would be null then.
    QCOMPARE(f.window->focusWidget(), static_cast<QWidget*>(f.lstFilePath()));
    QCOMPARE(f.get<QLabel>("Label1")->text(), QStringLiteral("お気に入りのフォルダ"));
}

// Counts the focus 終了 is given: a Space there ends the program.
class FocusCount : public QObject
{
public:
    int focusIns = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++focusIns;
        // The event goes on to the button as usual; the filter counts and changes nothing.
        return QObject::eventFilter(watched, event);
    }
};

// Goes once round the pages by keyboard and checks where the focus lands. When a button with the
// focus is hidden, Qt hands the focus to the next widget in the tab order, which could be 終了 and
// would make the next Space end the program.
void TestMainWindow::eachPageTakesTheFocusWhereItsWorkIs()
{
    WindowFixture f;
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    // Watches 終了 during the whole round, as a focus that merely passes over it on the way
    // elsewhere would not show in the checks of where it ends.
    FocusCount ok;
    f.button("cmdOK")->installEventFilter(&ok);
    const auto focused = [&] { return f.window->focusWidget()->objectName(); };
    // Gives the button the focus as Tab would and then sends the key, so the page change starts
    // from a focused button that is about to be hidden.
    const auto press = [&](const char* name, Qt::Key key) {
        f.get(name)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.get(name), key);
    };
    QCOMPARE(focused(), "cmbMain");
    // The keyboard alone: ←戻る by Space, then Space and Return again where the focus went.
    press("cmdBack", Qt::Key_Space);
    QCOMPARE(focused(), "lstFilePath");
    // Space and Return now go to the list. Had the focus gone to 終了, one of them would have set
    // the window to ending.
    QTest::keyClick(f.window->focusWidget(), Qt::Key_Space);
    QTest::keyClick(f.window->focusWidget(), Qt::Key_Return);
    QVERIFY(!f.window->isEnding());
    press("cmdNext", Qt::Key_Return);
    QCOMPARE(focused(), "cmbMain");
    press("cmdExe", Qt::Key_Space);
    QTRY_VERIFY(f.get("txtRes")->isVisible());
    QCOMPARE(focused(), "txtRes");
    // The find bar closed by Esc gives the focus back to the result box, not on the way by 終了.
    QTest::keyClick(f.get("txtRes"), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(f.window->focusWidget(), Qt::Key_Escape);
    QCOMPARE(focused(), "txtRes");
    // A Space in the result box must leave the page up, so that cmdBack2 can still be pressed.
    QTest::keyClick(f.window->focusWidget(), Qt::Key_Space);
    press("cmdBack2", Qt::Key_Space);
    QCOMPARE(focused(), "cmbMain");
    QVERIFY(!f.window->isEnding());
    // Zero after the whole round, so 終了 did not have the focus even for a moment.
    QCOMPARE(ok.focusIns, 0);
}

void TestMainWindow::windowIsFixedWithCloseBoxOnly()
{
    WindowFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.window->size(), QSize(456, 445));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
    const Qt::WindowFlags flags = f.window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// The controls a screen reader would meet on the window as it is now with no name to say: each
// as "role of parent's name".
QStringList namelessControls(QWidget* window)
{
    // The roles that can be worked with. Labels, panes and other passive parts may go without a
    // name and are not reported.
    static const QList<QAccessible::Role> kWorking{QAccessible::Button,   QAccessible::EditableText,
                                                   QAccessible::List,     QAccessible::ComboBox,
                                                   QAccessible::CheckBox, QAccessible::ButtonMenu};
    QStringList nameless;
    // Walks the accessibility tree with a stack of its own, starting at the window. Order does not
    // matter, as a result with no names in it is what callers want.
    std::vector<QAccessibleInterface*> stack{QAccessible::queryAccessibleInterface(window)};
    while (!stack.empty()) {
        QAccessibleInterface* at = stack.back();
        stack.pop_back();
        // Leaving out an invisible part leaves out what is below it too, so just the page now
        // shown is examined. A null interface for a child is passed over as well.
        if (!at || at->state().invisible)
            continue;
        // A name made of spaces alone counts as no name, since a screen reader has nothing to say
        // for it.
        if (kWorking.contains(at->role()) && at->text(QAccessible::Name).trimmed().isEmpty())
            nameless << QStringLiteral("%1 in %2")
                            .arg(int(at->role()))
                            .arg(at->parent() ? at->parent()->text(QAccessible::Name) : QString());
        for (int i = 0; i < at->childCount(); ++i)
            stack.push_back(at->child(i));
    }
    return nameless;
}

void TestMainWindow::everyListItemIsCheckableToAScreenReader()
{
    WindowFixture f;
    QVERIFY(test::writeBytes(f.favourites(), "A.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(f.favourites(), "B.url", test::shortcut("http://b/")));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    // Rows count from 0, so this ticks B.url. One ticked and one unticked item show that the
    // checked state is the item's own.
    f.lstFilePath()->setTicked(1, true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.lstFilePath());
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i) {
        const QAccessibleInterface* item = list->child(i);
        items << QStringLiteral("%1 %2 %3")
                     .arg(item->text(QAccessible::Name))
                     .arg(item->state().checkable ? "checkable" : "-")
                     .arg(item->state().checked ? "checked" : "-");
    }
    QCOMPARE(items, (QStringList{"A.url checkable -", "B.url checkable checked"}));
}

// Looks at the template, selection and result pages in turn, since namelessControls sees only what
// is visible at the time.
void TestMainWindow::noPageHasANamelessControl()
{
    WindowFixture f;
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    QCOMPARE(namelessControls(f.window.get()), QStringList());
    // The template box's field, which takes the focus, and its list.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(f.cmbMain()->lineEdit())->text(QAccessible::Name),
        u"テンプレート"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(f.cmbMain()->view())->text(QAccessible::Name),
             u"テンプレートの一覧"_qs);
    f.click("cmdBack");
    QCOMPARE(namelessControls(f.window.get()), QStringList());
    f.click("cmdNext");
    // cmdNext fills the template box anew, so the template is chosen again before the page is
    // built.
    QVERIFY(f.chooseTemplate("one.html"));
    f.click("cmdExe");
    QTRY_VERIFY(f.get("txtRes")->isVisible());
    // The find bar open, with text, so that its clear button shows.
    auto* view = f.get<PageView>("txtRes");
    view->openFind();
    // The field's clear button shows only while there is text, so without the x it would be left
    // out of the walk.
    QTest::keyClicks(view->findField(), QStringLiteral("x"));
    QCOMPARE(namelessControls(f.window.get()), QStringList());
    const auto clear = view->findField()->findChildren<QToolButton*>();
    // Exactly one tool button in the field, so first() below is surely the clear button and the
    // list is not empty.
    QCOMPARE(clear.size(), 1);
    QCOMPARE(clear.first()->accessibleName(), u"検索語を消す"_qs);
}

void TestMainWindow::controlsAreNamedForAScreenReader_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("caption"); // the label naming it, "name index"; "" for none
    // Adds a row named by the expected accessible name. Index -1 is for a control that is not one
    // of a numbered set, in the control column as in the caption text.
    const auto row = [](const char* control, int index, const QString& name, QAccessible::Role role,
                        const QString& caption, const QString& description = {}) {
        QTest::newRow(qPrintable(name))
            << control << index << name << int(role) << description << caption;
    };
    row("txtFolder", -1, u"お気に入りのフォルダ"_qs, QAccessible::EditableText, "Label1 -1");
    row("lstFilePath", -1, u"見つかったお気に入り"_qs, QAccessible::List, "");
    row("txtSearch", -1, u"検索する文字列"_qs, QAccessible::EditableText, "Label2 -1");
    row("lstEdit", -1, u"ページに載せるお気に入り"_qs, QAccessible::List, "");
    row("cmdSearch", -1, u"検索"_qs, QAccessible::Button, "");
    row("txtTitle", -1, u"タイトル"_qs, QAccessible::EditableText, "lblSec 0");
    row("cmbMain", -1, u"テンプレート"_qs, QAccessible::ComboBox, "lblSec 6");
    // A colour swatch is announced as a button. Its name joins the caption with the present
    // colour, 未選択 as long as none is chosen, and its description is the tag the colour fills.
    row("lblColor", 0, u"背景色 未選択"_qs, QAccessible::Button, "lblSec 1", "#BACK#");
    row("lblColor", 1, u"文字色 未選択"_qs, QAccessible::Button, "lblSec 2", "#FONT#");
    row("lblColor", 2, u"リンク色 未選択"_qs, QAccessible::Button, "lblSec 3", "#LINK#");
    row("lblColor", 3, u"ホバー 未選択"_qs, QAccessible::Button, "lblSec 4", "#HOVER#");
    row("lblColor", 4, u"Visted 未選択"_qs, QAccessible::Button, "lblSec 5", "#VISITED#");
    row("txtBody", -1, u"BODY＆スタイルシート"_qs, QAccessible::EditableText, "lblSec 7");
    row("txtMain", -1, u"メイン"_qs, QAccessible::EditableText, "lblSec 8");
    row("txtRes", -1, u"作成したページ"_qs, QAccessible::EditableText, "");
}

void TestMainWindow::controlsAreNamedForAScreenReader()
{
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, description);
    QFETCH(QString, caption);
    WindowFixture f;
    // The window opens on the selection page, and the controls of the other two pages are examined
    // while hidden. Their names must be in place from the start, not set when the page appears.
    QVERIFY(f.open());
    QWidget* box = f.get(qPrintable(control), index);
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(box);
    QVERIFY(widget);
    QCOMPARE(widget->text(QAccessible::Name), name);
    QCOMPARE(int(widget->role()), role);
    QCOMPARE(widget->text(QAccessible::Description), description);
    // The caption is the box's buddy, so that its mnemonic and a screen reader's label lead
    // there; and no other label claims the box.
    QList<QLabel*> claiming;
    // Goes through the labels of all pages and keeps those whose buddy is this box, so a second
    // label claiming it is found too.
    for (QLabel* label : f.window->findChildren<QLabel*>()) {
        if (label->buddy() == box)
            claiming << label;
    }
    // A control with no caption in the table takes its name from elsewhere, and no label may have
    // it as buddy.
    if (caption.isEmpty()) {
        QVERIFY(claiming.isEmpty());
        return;
    }
    // Splits a caption such as "lblSec 6" into the label's name and index 6; "Label1 -1" gives a
    // label without an index.
    const QStringList parts = caption.split(u' ');
    QCOMPARE(claiming, QList<QLabel*>{f.get<QLabel>(qPrintable(parts[0]), parts[1].toInt())});
}

void TestMainWindow::theResultBoxReadsAsText()
{
    WindowFixture f;
    // Written before the window is opened, so that the page built below has an entry.
    QVERIFY(test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://site/")));
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    f.click("cmdExe");
    auto* box = f.get<PageView>("txtRes");
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(box);
    QVERIFY(widget);
    QAccessibleTextInterface* text = widget->textInterface();
    QVERIFY(text);
    QVERIFY(widget->state().readOnly);
    const QString page = box->toPlainText();
    // The count includes the carriage returns, so offsets in the accessible text and in
    // toPlainText are the same.
    QCOMPARE(text->characterCount(), int(page.size()));
    QCOMPARE(text->text(0, 6), QStringLiteral("<Html>"));
    QCOMPARE(widget->text(QAccessible::Value), page);
    // A line at a time, as a screen reader reads on.
    int start = -1;
    int end = -1;
    // The first line, <Html> with its CR LF, takes 8 characters, so second is 8. Asked at offset
    // 10, inside the tag, the interface must go back to 8 for the start of the line. The text is
    // trimmed because it may bring its line end along.
    const int second = int(page.indexOf(u"<Title>"));
    QCOMPARE(text->textAtOffset(second + 2, QAccessible::LineBoundary, &start, &end).trimmed(),
             QStringLiteral("<Title>My page</Title>"));
    QCOMPARE(start, second);
    // The caret and the selection are the box's own, both ways.
    box->setCursorPosition(3);
    box->setCursorPosition(6, true);
    // The anchor is at 3 and the caret at 6, so the caret is reported at the moving end of the
    // selection.
    QCOMPARE(text->cursorPosition(), 6);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 3);
    QCOMPARE(end, 6);
    // Made backwards, from its end, it still reads from its start to its end.
    box->setCursorPosition(6);
    box->setCursorPosition(3, true);
    // Anchor 6 and caret 3 this time: the caret reads 3, while the selection is still given as 3
    // to 6, the smaller number first.
    QCOMPARE(text->cursorPosition(), 3);
    text->selection(0, &start, &end);
    QCOMPARE(start, 3);
    QCOMPARE(end, 6);
    // The other way round: a selection set through the interface, from 0 up to but not including
    // 2, is seen in the box as its first two characters.
    text->setSelection(0, 0, 2);
    QCOMPARE(box->selectedText(), QStringLiteral("<H"));
    text->removeSelection(0);
    QCOMPARE(box->selectedText(), QString());
}

void TestMainWindow::tabMovesByTabNumber()
{
    WindowFixture f;
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    f.window->activateWindow();
    // QApplication::focusWidget and the Tab chain follow the active window, so the test waits
    // until this window is active.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.get("txtTitle")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.get("txtTitle"));
    QStringList order;
    // Notes the focused control before pressing Tab, so the first name is txtTitle and 13 rounds
    // give 13 stops. Tab has to leave txtBody and txtMain as well, not be typed into them.
    for (int i = 0; i < 13; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Hidden controls and the disabled "保存" are passed over; the swatches come in their row,
    // between the template and the boxes below them.
    QCOMPARE(order, (QStringList{"txtTitle", "cmbMain", "lblColor_0", "lblColor_1", "lblColor_2",
                                 "lblColor_3", "lblColor_4", "txtBody", "txtMain", "cmdExe",
                                 "cmdBack", "cmdOK", "cmdSample"}));
}

void TestMainWindow::textBoxesKeepTheirLineBreaks()
{
    WindowFixture f;
    QVERIFY(f.open());
    TextBox* box = f.txtMain();
    // Holds CR LF, CR, LF and CR LF again, so a box that turned breaks into one kind on setting
    // would be caught.
    const QString text = QStringLiteral("a\r\nb\rc\nd\r\n");
    box->setText(text);
    QCOMPARE(box->text(), text); // exactly as set, though the editor shows three breaks alike
    f.window->ShowPage(Page::Template);
    // The e goes behind the last break, so the four breaks before it are untouched by the edit
    // itself, yet all four read back as CR LF.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "e");
    QCOMPARE(box->text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\ne")); // an edit reads back in CR LF
}

void TestMainWindow::templatePageHidesTheCoveredLabels()
{
    WindowFixture f;
    QVERIFY(f.open());
    f.window->ShowPage(Page::Template);
    QWidget* title = f.get("lblSec", 0);
    QWidget* folderCaption = f.get("lblFirst", 1);
    // The captions lie under other controls and are not hidden, so what the user sees depends on
    // the stacking order. A change in the order of the controls could bring them to the front.
    QWidget* selectCaption = f.get("lblFirst", 0);
    // Both belong to the shown page, yet other controls lie over them.
    QVERIFY(folderCaption->isVisible());
    QVERIFY(selectCaption->isVisible());
    QCOMPARE(topmostAt(f, folderCaption), title);
    // Being on top at the centre is not enough: the upper control must cover the whole caption, or
    // an edge of it would show.
    QVERIFY(title->geometry().contains(folderCaption->geometry()));
    // The top widget here may be the text box's viewport, so it is compared through shows() and
    // not directly as the title is.
    QVERIFY(shows(topmostAt(f, selectCaption), f.txtBody()));
    QVERIFY(f.txtBody()->geometry().contains(selectCaption->geometry()));
    QCOMPARE(qobject_cast<QLabel*>(title)->text(), QStringLiteral("タイトル"));
}

void TestMainWindow::buttonsSharingAPlaceShowTheirPagesOwn_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("lower"); // the button at (5880, 5880)
    // An empty name means that nothing lies at the place, as on the selection page.
    QTest::addColumn<QString>("upper"); // the button at (5880, 5520), if any

    QTest::newRow("selection") << int(Page::Selection) << "cmdNext"
                               << "";
    QTest::newRow("template") << int(Page::Template) << "cmdBack"
                              << "cmdExe";
    QTest::newRow("result") << int(Page::Result) << "cmdSaveFile"
                            << "cmdBack2";
}

void TestMainWindow::buttonsSharingAPlaceShowTheirPagesOwn()
{
    QFETCH(int, page);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    WindowFixture f;
    QVERIFY(f.open());
    f.window->ShowPage(Page(page));
    // The table gives places in twips. Five pixels inwards from the corner, the point is within
    // the button and clear of its border.
    const QPoint lowerPlace(TwipsToPixels(5880) + 5, TwipsToPixels(5880) + 5);
    const QPoint upperPlace(TwipsToPixels(5880) + 5, TwipsToPixels(5520) + 5);
    QCOMPARE(f.window->childAt(lowerPlace)->objectName(), lower);
    QWidget* atUpper = f.window->childAt(upperPlace);
    // childAt gives null where no visible control lies, which becomes the empty name of the
    // selection row.
    QCOMPARE(atUpper ? atUpper->objectName() : QString(), upper);
    // Hidden buttons keep their geometry, so these comparisons hold whichever page is shown.
    // Buttons of different pages share one place, so showing two of them together would cover one.
    QCOMPARE(f.button("cmdNext")->geometry(), f.button("cmdSaveFile")->geometry());
    QCOMPARE(f.button("cmdBack")->geometry(), f.button("cmdSaveFile")->geometry());
    QCOMPARE(f.button("cmdExe")->geometry(), f.button("cmdBack2")->geometry());
}

void TestMainWindow::resultPageShowsOnlyItsSet()
{
    WindowFixture f;
    QVERIFY(f.open());
    f.window->ShowPage(Page::Result);
    // The exact list, so a control left over from another page fails it as well as one that is
    // missing.
    QCOMPARE(visibleControls(f), (QStringList{"txtRes", "cmdBack2", "cmdSaveFile", "cmdOK"}));
}

void TestMainWindow::pageChangesClearNothing()
{
    WindowFixture f;
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/a.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/b.url", test::shortcut("http://b/")));
    QVERIFY(f.writeTemplate("one.html", kTemplate));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    // Ticks b, then all by cmdAll, adds both to lstEdit and unticks a. This leaves a off and b on,
    // with two entries taken over, a state that neither a fresh search nor a reset would give.
    f.lstFilePath()->setTicked(1, true);
    f.click("cmdAll");
    f.click("cmdAdd");
    f.lstFilePath()->setTicked(0, false);
    f.get<QLineEdit>("txtSearch")->setText(QStringLiteral("kept"));

    f.click("cmdNext");
    QCOMPARE(f.cmbMain()->count(), 1);
    f.click("cmdBack");
    // Written while the selection page is up. The count of 2 below shows that cmdNext reads the
    // templates again and replaces the old list, since appending would give 3.
    QVERIFY(f.writeTemplate("two.html", kTemplate));
    f.click("cmdNext");

    QCOMPARE(f.cmbMain()->count(), 2); // built afresh
    f.click("cmdBack");
    QVERIFY(f.lstFilePath()->isVisible());
    QCOMPARE(f.lstFilePath()->count(), 2);
    QVERIFY(!f.lstFilePath()->isTicked(0));
    QVERIFY(f.lstFilePath()->isTicked(1));
    QCOMPARE(f.lstEdit()->count(), 2);
    QCOMPARE(f.get<QLineEdit>("txtSearch")->text(), QStringLiteral("kept"));
    QCOMPARE(f.get<QLabel>("Label2")->text(), QStringLiteral("検索する文字列"));
}

void TestMainWindow::backFromResultEnablesCreate()
{
    WindowFixture f;
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    f.click("cmdExe");
    QVERIFY(f.get("txtRes")->isVisible());
    // cmdExe is disabled by building the page, so it is cmdBack2 that has to enable it again for a
    // second run.
    QVERIFY(!f.button("cmdExe")->isEnabled());
    // Taken after the build, when the tags in the box are already filled. The same text after
    // going back shows that the template was not loaded anew, and the count of 1 that the template
    // box was not filled twice.
    const QString body = f.txtBody()->text();
    f.click("cmdBack2");
    QVERIFY(f.button("cmdExe")->isVisible());
    QVERIFY(f.button("cmdExe")->isEnabled());
    QCOMPARE(f.txtBody()->text(), body);
    QCOMPARE(f.cmbMain()->count(), 1);
}

void TestMainWindow::createBuildsThePageIntoTheResultBox()
{
    WindowFixture f;
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/News/Local/Town.url",
                             test::shortcut("https://town/")));
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/Top.url", test::shortcut("http://top/")));
    // Has no address, so it is listed but leaves no line on the page.
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/Top2.url", "x\r\nno link\r\n"));
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    f.click("cmdExe");

    // No colour is chosen, so bgcolor is empty. The head part ends in a line end and the builder
    // adds one, which makes the empty line after the body tag. The pattern from the template ends
    // in a line end too, so <BR> stands on its own line.
    const QString expected =
        "<Html>\r\n<Title>My page</Title>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<body bgcolor=\"\">\r\n\r\n"
        "<a href=\"http://top/\">Top</a> Favorites\r\n<BR>\r\n"
        "<a href=\"https://town/\">Town</a> News\\Local\r\n<BR>\r\n"
        "</Body></Html>";
    QCOMPARE(f.window->state().PageText, expected);
    // The box holds the page exactly, line ends and all, and shows it line by line.
    const PageView* txtRes = f.get<PageView>("txtRes");
    QCOMPARE(txtRes->toPlainText(), expected);
    // Ten lines counted from 0: four of head, the empty line as 4, Top and its <BR> as 5 and 6,
    // Town and its <BR> as 7 and 8, and the closing tags as 9.
    QCOMPARE(txtRes->lineCount(), 10);
    QCOMPARE(txtRes->line(6).toString(), QStringLiteral("<BR>"));
    QCOMPARE(txtRes->line(9).toString(), QStringLiteral("</Body></Html>"));
    // The head part is filled inside its box, so the tag is gone from there and not only from the
    // page.
    QVERIFY(!f.txtBody()->text().contains(QStringLiteral("#BACK#")));
    QCOMPARE(f.window->state().entry.EntryTitle, QStringLiteral("Town"));
    QVERIFY(f.get("txtRes")->isVisible());
    QVERIFY(!f.get("txtTitle")->isVisible());
}

void TestMainWindow::createLetsEventsRunBetweenEntries()
{
    WindowFixture f;
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/a.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(f.dir.path(), "Favorites/b.url", test::shortcut("http://b/")));
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    // An edit that arrives while the command pauses after the first entry reaches the second.
    QTimer::singleShot(0, f.window.get(),
                       [&] { f.txtMain()->setText(QStringLiteral("[#TITLE#]")); });
    f.click("cmdExe");
    // Entry a still has the template's pattern, with its line end before <BR>. Entry b has the new
    // one, which ends without a line end, so [b]<BR> stands on one line.
    const QString page = f.window->state().PageText;
    QVERIFY2(page.contains(QStringLiteral("<a href=\"http://a/\">a</a> Favorites\r\n<BR>\r\n")),
             qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("[b]<BR>\r\n")), qPrintable(page));
}

void TestMainWindow::createReadsWhatAPauseChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("addresses"); // the page's entries, in order

    QTest::newRow("nothing") << "" << QStringList{"http://a/", "http://b/", "http://c/"};
    // The second place now names d.url, so that file is read instead of what had been read ahead
    // for b.
    QTest::newRow("an entry renamed")
        << "rename" << QStringList{"http://a/", "http://d/", "http://c/"};
    // With b gone, c moves up to the second place and is built there; the third place is empty and
    // passed over.
    QTest::newRow("an entry taken out") << "take" << QStringList{"http://a/", "http://c/"};
    // The order becomes c, b, a after a has been built from the first place. The second place
    // gives b and the third a again, while c now stands in a place already done.
    QTest::newRow("the list sorted")
        << "sort" << QStringList{"http://a/", "http://b/", "http://a/"};
    // The files in Other have a 2 in their address, so the entries after the pause show which
    // folder they were read from.
    QTest::newRow("another folder")
        << "folder" << QStringList{"http://a/", "http://b2/", "http://c2/"};
}

void TestMainWindow::createReadsWhatAPauseChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, addresses);
    WindowFixture f;
    // Writes a to d in both folders, so a changed name or folder always finds a file and the page
    // shows which one was taken.
    for (const char* name : {"a", "b", "c", "d"}) {
        const QByteArray url = QByteArray("http://") + name + "/";
        QVERIFY(test::writeBytes(f.dir.path(), QString("Favorites/%1.url").arg(name),
                                 test::shortcut(url)));
        QVERIFY(test::writeBytes(f.dir.path(), QString("Other/%1.url").arg(name),
                                 test::shortcut(QByteArray("http://") + name + "2/")));
    }
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    auto* lstEdit = f.get<QListWidget>("lstEdit");
    // takeItem hands the item to the caller, who must delete it. d.url leaves the list but stays
    // on disk, ready for the row that renames an entry to it.
    delete lstEdit->takeItem(3); // a, b and c are built
    // The change comes in the pause after the first entry, once all were read ahead.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (change == "rename") {
            lstEdit->item(1)->setText(QStringLiteral("d.url"));
            // An item carries its path twice, as text and as native bytes under kNativePathRole.
            // Both are changed together, so that they do not name different files.
            lstEdit->item(1)->setData(kNativePathRole, QByteArray("d.url"));
        } else if (change == "take") {
            delete lstEdit->takeItem(1);
        } else if (change == "sort") {
            lstEdit->sortItems(Qt::DescendingOrder);
        } else if (change == "folder") {
            f.txtFolder()->setText(f.dir.path() + QStringLiteral("/Other"));
        }
    });
    f.click("cmdExe");
    QStringList built;
    // Captures what is between the quotes of an href, so the addresses can be compared in page
    // order without the rest of the page.
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\">"));
    for (auto match = href.globalMatch(f.window->state().PageText); match.hasNext();)
        built << match.next().captured(1);
    QCOMPARE(built, addresses);
}

void TestMainWindow::endButtonAndCloseBoxEndTheEventLoop_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("終了") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::endButtonAndCloseBoxEndTheEventLoop()
{
    QFETCH(bool, closeBox);
    WindowFixture f;
    QVERIFY(f.open());
    // The timer fires once exec below has started, so the window is ended from inside the running
    // event loop, as a user would do it.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (closeBox)
            f.window->close();
        else
            f.click("cmdOK");
    });
    // If the window fails to end the loop, this does so after ten seconds with code 1. The
    // comparison with 0 below then fails, and the test run does not hang.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    failsafe.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    // The window must also be gone from the screen, whichever of the two ways ended the loop.
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.desktop.unscripted, 0);
}

// Makes a full QApplication, which widgets, focus and the accessibility interface need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
