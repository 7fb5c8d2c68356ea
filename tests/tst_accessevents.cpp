// What a screen reader hears as the window changes. Qt sends accessibility events only while an
// assistive technology listens, so this suite runs on a display with the AT-SPI bus up
// (with-atspi.sh) and skips where there is none.
#include "WindowFixture.h"
#include "ui/CheckList.h"
#include "ui/PageView.h"

#include <QAccessible>
#include <QLineEdit>

using namespace zelm;
using test::WindowFixture;

namespace {

struct Heard
{
    QAccessible::Event type;
    QString object; // the sender's object name, or its class where it has none
    QString text;   // its name; a description for DescriptionChanged; an alert's words
    bool checked = false;
    int start = -1; // a text selection's ends
    int end = -1;
};

// Records the events while it lives, in place of the platform's bridge.
class Ear
{
public:
    Ear() : m_previous(QAccessible::installUpdateHandler(&Ear::hear)) { s_ear = this; }
    ~Ear()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_ear = nullptr;
    }
    Ear(const Ear&) = delete;
    Ear& operator=(const Ear&) = delete;

    QList<Heard> of(QAccessible::Event type) const
    {
        QList<Heard> found;
        for (const Heard& h : heard) {
            if (h.type == type)
                found << h;
        }
        return found;
    }
    QStringList focused() const
    {
        QStringList names;
        for (const Heard& h : of(QAccessible::Focus))
            names << h.object;
        return names;
    }

    QList<Heard> heard;

private:
    static void hear(QAccessibleEvent* event)
    {
        if (!s_ear)
            return;
        Heard h{event->type(), {}, {}};
        if (QObject* object = event->object())
            h.object = object->objectName().isEmpty()
                           ? QString::fromLatin1(object->metaObject()->className())
                           : object->objectName();
        QAccessibleInterface* iface = event->accessibleInterface();
        if (iface) {
            h.text = iface->text(event->type() == QAccessible::DescriptionChanged
                                     ? QAccessible::Description
                                     : QAccessible::Name);
            h.checked = iface->state().checked;
        }
        if (event->type() == QAccessible::StateChanged &&
            !static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked)
            return; // only the ticks matter here
        if (event->type() == QAccessible::TextSelectionChanged) {
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            h.start = selection->selectionStart();
            h.end = selection->selectionEnd();
        }
        s_ear->heard << h;
    }

    static inline Ear* s_ear = nullptr;
    QAccessible::UpdateHandler m_previous;
};

const QByteArray kTemplate = "<title>T</title><!--start--><a href=\"#URL#\">#TITLE#</a><!--end-->";

// The window active on the result page of one site's page, the focus in the result box.
[[nodiscard]] bool openOnResultPage(WindowFixture& f)
{
    if (!test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://site/")) ||
        !f.openOnTemplatePage("one.html", kTemplate))
        return false;
    f.window->activateWindow();
    if (!QTest::qWaitForWindowActive(f.window.get()))
        return false;
    f.click("cmdExe");
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == f.get("txtRes"); });
}

} // namespace

class TestAccessEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tickingIsHeardOnTheItem_data();
    void tickingIsHeardOnTheItem();
    void aSwatchSaysItsNewColour();
    void nothingFoundIsAnnouncedOnce();
    void aBackwardSelectionIsHeardFromStartToEnd();
    void focusNeverPassesByTheEndButton();
};

void TestAccessEvents::initTestCase()
{
    // The bridge connects to the bus once the event loop runs.
    QWidget probe;
    probe.show();
    QTest::qWait(0);
    for (int i = 0; i < 50 && !QAccessible::isActive(); ++i)
        QTest::qWait(100);
    if (!QAccessible::isActive())
        QSKIP("no assistive technology bus here: tests/with-atspi.sh runs this suite");
}

void TestAccessEvents::tickingIsHeardOnTheItem_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("Space") << false;
    QTest::newRow("a click on the box") << true;
}

void TestAccessEvents::tickingIsHeardOnTheItem()
{
    QFETCH(bool, byMouse);
    WindowFixture f;
    QVERIFY(f.openWithTwoFavourites());
    CheckList* list = f.lstFilePath();
    const auto tick = [&] {
        if (byMouse)
            f.clickTickBox(1);
        else
            QTest::keyClick(list, Qt::Key_Space);
    };
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    Ear ear;
    tick();
    tick();
    QStringList said;
    for (const Heard& h : ear.of(QAccessible::StateChanged))
        said << h.text + (h.checked ? " checked" : " unchecked");
    QCOMPARE(said, (QStringList{"b.url checked", "b.url unchecked"}));
}

void TestAccessEvents::aSwatchSaysItsNewColour()
{
    WindowFixture f;
    QVERIFY(test::writeBytes(f.favourites(), "Site.url", test::shortcut("http://site/")));
    QVERIFY(f.openOnTemplatePage("one.html", kTemplate));
    f.desktop.colorAnswers << QColor("#a0b0c0") << QColor("#102030");
    Ear ear;
    QTest::mouseClick(f.get("lblColor", 2), Qt::LeftButton);
    QTest::mouseClick(f.get("lblColor", 2), Qt::LeftButton);
    QStringList said;
    for (const Heard& h : ear.of(QAccessible::NameChanged))
        said << h.object + ": " + h.text;
    QCOMPARE(said,
             (QStringList{u"lblColor_2: リンク色 #A0B0C0"_qs, u"lblColor_2: リンク色 #102030"_qs}));
}

void TestAccessEvents::nothingFoundIsAnnouncedOnce()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    auto* box = f.get<PageView>("txtRes");
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    auto* find = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(find);
    QCOMPARE(find->parentWidget(), box);
    QTest::keyClicks(find, "zzz");
    Ear ear;
    QTest::keyClick(find, Qt::Key_Return);
    QTest::keyClick(find, Qt::Key_Return); // the same search again: said already
    QStringList alerts;
    for (const Heard& h : ear.of(QAccessible::Alert))
        alerts << h.text;
    QCOMPARE(alerts, QStringList{u"見つかりません"_qs});
    QStringList described;
    for (const Heard& h : ear.of(QAccessible::DescriptionChanged))
        described << h.text;
    QCOMPARE(described, QStringList{u"見つかりません"_qs});
    // A text that is found takes the description back to the box's hint.
    QTest::keyClick(find, Qt::Key_Backspace);
    QTest::keyClick(find, Qt::Key_Backspace);
    QTest::keyClick(find, Qt::Key_Backspace);
    QTest::keyClicks(find, "Site");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(ear.of(QAccessible::Alert).size(), 1);
    QCOMPARE(ear.of(QAccessible::DescriptionChanged).size(), 2);
    QCOMPARE(ear.of(QAccessible::DescriptionChanged).last().text, find->placeholderText());
}

void TestAccessEvents::aBackwardSelectionIsHeardFromStartToEnd()
{
    PageView view;
    view.setObjectName("view");
    view.resize(300, 200);
    view.setPlainText(QStringLiteral("abc def\r\nghij"));
    view.show();
    view.setFocus();
    view.setCursorPosition(6);
    Ear ear;
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    const QList<Heard> selections = ear.of(QAccessible::TextSelectionChanged);
    QVERIFY(!selections.isEmpty());
    QCOMPARE(selections.last().start, 3);
    QCOMPARE(selections.last().end, 6);
}

void TestAccessEvents::focusNeverPassesByTheEndButton()
{
    WindowFixture f;
    QVERIFY(openOnResultPage(f));
    // Esc in the find bar: the result box hears of the focus first, and 終了 never.
    QTest::keyClick(f.get("txtRes"), Qt::Key_F, Qt::ControlModifier);
    {
        Ear ear;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!ear.focused().isEmpty());
        QCOMPARE(ear.focused().first(), QStringLiteral("txtRes"));
        QVERIFY2(!ear.focused().contains("cmdOK"), qPrintable(ear.focused().join(' ')));
    }
    // ←戻る, from each page, by Space.
    for (const char* back : {"cmdBack2", "cmdBack"}) {
        Ear ear;
        f.get(back)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.get(back), Qt::Key_Space);
        QVERIFY2(!ear.focused().contains("cmdOK"), qPrintable(ear.focused().join(' ')));
    }
    QCOMPARE(QApplication::focusWidget(), f.get("lstFilePath"));
}

QTEST_MAIN(TestAccessEvents)
#include "tst_accessevents.moc"
