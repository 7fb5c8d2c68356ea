// The window's language: chosen by the desktop's, and on every page of the real window, whole
// and uncut in either.
#include "WindowFixture.h"
#include "app/Startup.h"
#include "platform/SystemError.h"
#include "ui/ControlTable.h"

#include <QAbstractButton>
#include <QMenu>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <cmath>

using namespace zelm;
using test::WindowFixture;

namespace {

// Tests which language the window picks and how its texts look once that language is in. One test
// feeds locale values straight to the chooser; the others install a language first and then build
// a WindowFixture, and two of them click through its pages. The helpers japaneseLeft and cutOff
// sweep only what is on show at that moment, so they are called again after each step, and an
// empty result is a pass. Installed translators belong to the application, which outlives each
// test, so cleanup takes them out before the next one.
const QByteArray kTemplate = "<title>T</title><!--start--><a href=\"#URL#\">#TITLE#</a><!--end-->";

// Kana, kanji and the full-width forms: what no English text holds.
bool isJapanese(QChar c)
{
    // This is one UTF-16 unit, so a character beyond U+FFFF arrives as two surrogates and matches
    // none of the ranges.
    const char16_t u = c.unicode();
    // The ア of アクセス is U+30A2 and matches the first range. The arrow in "←Back" is U+2190 and the
    // curly quotes are U+201C and U+201D, all below 0x3000, so English texts may use them.
    return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

bool holdsJapanese(const QString& text)
{
    // An empty text gives false, so a widget without a tooltip or an accessible name passes.
    return std::any_of(text.begin(), text.end(), isJapanese);
}

// Every text a person or a screen reader meets on a widget.
QStringList textsOf(const QWidget* widget)
{
    // Unset texts come in as empty strings and do no harm. Rows of item views and entries of menus
    // are not gathered here, which is why the menu is compared by its exact texts further down.
    QStringList texts{widget->accessibleName(), widget->accessibleDescription(), widget->toolTip()};
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        texts << button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        texts << edit->text() << edit->placeholderText();
    return texts;
}

// The shown widgets of the window that hold Japanese, with the text, for the failure message.
QStringList japaneseLeft(const QWidget* window)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Visibility is asked relative to the window, so a widget on a hidden page is skipped even
        // if it was never hidden itself.
        if (!widget->isVisibleTo(window))
            continue;
        for (const QString& text : textsOf(widget)) {
            // A widget appears once for each offending text, so a caption and its tooltip give two
            // entries.
            if (holdsJapanese(text))
                found << widget->objectName() + QStringLiteral(": ") + text;
        }
    }
    return found;
}

// The shown labels and buttons whose text needs more room than they have.
QStringList cutOff(const QWidget* window)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() == 0)
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QPushButton*>(widget);
        // What passes this line is either a label or a push button with text, never both, so below
        // exactly one of the two pointers is set.
        if ((!label || label->text().isEmpty()) && (!button || button->text().isEmpty()))
            continue;
        // A label's hint is its text; a button's is the style's least button, wider than the
        // design's: there the text is measured against the room the style leaves it.
        QSize wanted = widget->minimumSizeHint();
        QSize room = widget->size();
        if (label && !label->wordWrap()) {
            // One line: its advance across, and the glyphs' own height, not the line's spacing.
            wanted = QSize(label->fontMetrics().horizontalAdvance(label->text()),
                           label->fontMetrics().tightBoundingRect(label->text()).height());
            // The contents rectangle leaves out the frame and margins, where no text is drawn.
            room = label->contentsRect().size();
        } else if (label) {
            // Wrapped: the lines it needs against the lines it shows (the design gives a line a
            // pixel less than the font's height), and its longest word, which cannot wrap.
            const QFontMetrics metrics = label->fontMetrics();
            const QSize inside = label->contentsRect().size();
            // The height of 10000 is only a bound tall enough not to matter; the width decides
            // where the lines break.
            const QRect text = metrics.boundingRect(QRect(0, 0, inside.width(), 10000),
                                                    Qt::TextWordWrap, label->text());
            // Rounding absorbs the missing pixels: with a font 15 high, three lines at 14 make 42,
            // and 42 / 15 = 2.8 still counts as 3. Rounding down would give 2 and report a label
            // that fits.
            const int lines = int(std::lround(double(text.height()) / metrics.height()));
            // A label lower than half a line would round to 0, so at least one line is counted.
            const int shown =
                std::max(1, int(std::lround(double(inside.height()) / metrics.height())));
            int longest = 0;
            for (const QString& word : label->text().split(u' '))
                longest = std::max(longest, metrics.horizontalAdvance(word));
            // From here the height of both sizes is a number of lines while the width stays in
            // pixels. The comparison holds because both sides use the same units, and the failure
            // message shows them this way too.
            wanted = QSize(longest, lines);
            room = QSize(inside.width(), shown);
        }
        if (button) {
            // The option describes the button to the style. Its text is set by hand because
            // initFrom copies only what all widgets share, such as state, rectangle and font
            // metrics.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            room = button->style()
                       ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                       .size();
            // With this flag the & of a shortcut letter takes no width, just as it is not drawn.
            wanted = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        }
        // Too much in either direction is reported; an exact fit passes.
        if (wanted.width() > room.width() || wanted.height() > room.height())
            found << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                         .arg(widget->objectName(), label ? label->text() : button->text())
                         .arg(wanted.width())
                         .arg(wanted.height())
                         .arg(room.width())
                         .arg(room.height());
    }
    return found;
}

// Takes the window's translations out again, so that each test starts from the design's texts.
void removeTranslations()
{
    // Translators are found as children of the application, so one with another parent would stay
    // installed. The list is a copy, so deleting its entries does not disturb the loop.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, even when a check failed
    // and returned early. The fixture is a local of the test, so it is gone by then.
    void cleanup() { removeTranslations(); }
    void theDesktopsLanguageChooses_data();
    void theDesktopsLanguageChooses();
    void japaneseKeepsTheDesignsTexts();
    void englishLeavesNoJapaneseOnAnyPage();
    void englishMessagesAndReasons();
    void nothingIsCutOff_data();
    void nothingIsCutOff();
};

// Each row gives the four variables in the order of the columns, then whether English is expected.
// False stands for Japanese, which is also the answer when nothing fits.
void TestLanguage::theDesktopsLanguageChooses_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("english");
    QTest::newRow("Japanese") << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8")
                              << QByteArray() << false;
    QTest::newRow("unset") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C") << QByteArray() << false;
    // LC_ALL outranks LANG here, so the English in LANG is not reached.
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8")
                             << QByteArray() << false;
    QTest::newRow("POSIX") << QByteArray() << QByteArray("POSIX") << QByteArray("en_GB")
                           << QByteArray() << false;
    QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
                             << QByteArray() << true;
    // The codeset after the dot and the modifier after the @ must not hide the language "en".
    QTest::newRow("British English with a modifier")
        << QByteArray() << QByteArray() << QByteArray("en_GB.ISO-8859-15@euro") << QByteArray()
        << true;
    QTest::newRow("German, which does not ship")
        << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << QByteArray() << false;
    QTest::newRow("LC_ALL before LANG") << QByteArray("ja_JP.UTF-8") << QByteArray()
                                        << QByteArray("en_US.UTF-8") << QByteArray() << false;
    QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray("en_US.UTF-8")
                                             << QByteArray("ja_JP.UTF-8") << QByteArray() << true;
    // The list is walked in order: "de" does not ship and is passed over, "en_GB" counts as
    // English, and "ja" is not reached.
    QTest::newRow("LANGUAGE's first that ships")
        << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << QByteArray("de:en_GB:ja")
        << true;
    QTest::newRow("LANGUAGE, Japanese first")
        << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("ja:en")
        << false;
    // This differs from the plain C row only in LANGUAGE, which must not turn the answer to
    // English.
    QTest::newRow("LANGUAGE under C counts for nothing")
        << QByteArray() << QByteArray() << QByteArray("C") << QByteArray("en") << false;
}

void TestLanguage::theDesktopsLanguageChooses()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, language);
    QFETCH(bool, english);
    // The values go in as arguments, so the test leaves the process's own environment alone.
    QCOMPARE(ChooseWindowLanguage({lcAll, lcMessages, lang, language}) == WindowLanguage::English,
             english);
}

void TestLanguage::japaneseKeepsTheDesignsTexts()
{
    // The language goes in before the window is built, here and in the other tests that open one.
    QVERIFY(InstallWindowLanguage(WindowLanguage::Japanese));
    WindowFixture f;
    QVERIFY(f.openOnTemplatePage("t.html", kTemplate));
    // Every caption, as the design writes it, on the controls that show it.
    for (const ControlSpec& spec : kControls) {
        const QString caption = QString::fromUtf8(spec.caption);
        // Every button is compared, but of the labels only the numbered lblSec ones; other
        // controls are passed over.
        if (spec.kind == ControlKind::Button)
            QCOMPARE(f.get<QPushButton>(spec.name, spec.index)->text(), caption);
        else if (spec.kind == ControlKind::Label && spec.index >= 0 &&
                 QByteArray(spec.name) == "lblSec")
            QCOMPARE(f.get<QLabel>(spec.name, spec.index)->text(), caption);
    }
    QCOMPARE(WindowReasonText(EACCES), QStringLiteral("アクセスが拒否されました。"));
}

void TestLanguage::englishLeavesNoJapaneseOnAnyPage()
{
    QVERIFY(InstallWindowLanguage(WindowLanguage::English));
    WindowFixture f;
    // The shortcut's name and address are plain ASCII, so any Japanese found later comes from the
    // window and not from the data.
    QVERIFY(test::writeBytes(f.favourites(), "Page.url", test::shortcut("http://p/")));
    QVERIFY(f.open());
    QCOMPARE(f.button("cmdSearch")->text(), QStringLiteral("Search"));
    QCOMPARE(f.get<QLabel>("Label1")->text(), QStringLiteral("Favourites folder"));
    QCOMPARE(japaneseLeft(f.window.get()), QStringList());
    f.addAllFavourites();
    f.click("cmdNext");
    QCOMPARE(f.get<QLabel>("lblSec", 1)->text(), QStringLiteral("Back"));
    QCOMPARE(f.get<QLineEdit>("txtTitle")->text(), QStringLiteral("Untitled"));
    QCOMPARE(japaneseLeft(f.window.get()), QStringList());
    // The page was swept above before any template had been written. Now one is added, and the
    // page is left and entered again before it is chosen.
    QVERIFY(f.writeTemplate("t.html", kTemplate));
    f.click("cmdBack");
    f.click("cmdNext");
    QVERIFY(f.chooseTemplate("t.html"));
    f.click("cmdExe");
    QVERIFY(f.get("txtRes")->isVisible());
    QCOMPARE(f.button("cmdBack2")->text(), QStringLiteral("←Back"));
    QCOMPARE(japaneseLeft(f.window.get()), QStringList());

    // The result box's menu and find bar.
    QWidget* result = f.get("txtRes");
    // The check is queued before the event is sent, because a menu that runs its own event loop
    // would keep sendEvent from returning until it closes. A failed check inside leaves only the
    // lambda, not the test.
    QTimer::singleShot(0, [] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList items;
        for (const QAction* action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"&Copy", "Select &All", "&Find"}));
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                result->mapToGlobal(QPoint(5, 5)));
    // Sending is synchronous and takes no ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(result, &menuEvent);
    result->setFocus();
    QTest::keyClick(result, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(japaneseLeft(f.window.get()), QStringList());
}

void TestLanguage::englishMessagesAndReasons()
{
    QVERIFY(InstallWindowLanguage(WindowLanguage::English));
    QCOMPARE(WindowReasonText(EACCES), QStringLiteral("Access was denied."));
    // The project's own code goes through the same function as the errno values.
    QCOMPARE(WindowReasonText(kNotOwnFile),
             QStringLiteral("It is not a file of this program, so it was left as it is."));
    WindowFixture f;
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites() + "/missing");
    f.click("cmdSearch");
    // The whole list is compared, so exactly one warning must have come, with the reason for the
    // missing folder on its second line.
    QCOMPARE(f.desktop.warnings,
             QStringList{QStringLiteral("The folder “%1” could not be searched.\nThere is no such "
                                        "file or folder.")
                             .arg(f.favourites() + "/missing")});
}

void TestLanguage::nothingIsCutOff_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Japanese") << false;
    QTest::newRow("English") << true;
}

void TestLanguage::nothingIsCutOff()
{
    QFETCH(bool, english);
    // Japanese is measured as well, so the limits in cutOff must accept the design's own texts.
    QVERIFY(InstallWindowLanguage(english ? WindowLanguage::English : WindowLanguage::Japanese));
    WindowFixture f;
    QVERIFY(test::writeBytes(f.favourites(), "Page.url", test::shortcut("http://p/")));
    QVERIFY(f.open());
    // Joining the entries makes a failure show every cut text at once, where comparing lists would
    // stop at the first difference.
    QCOMPARE(cutOff(f.window.get()).join(u'\n'), QString());
    QVERIFY(f.writeTemplate("t.html", kTemplate));
    f.addAllFavourites();
    f.click("cmdNext");
    QVERIFY(f.chooseTemplate("t.html"));
    QCOMPARE(cutOff(f.window.get()).join(u'\n'), QString());
    f.click("cmdExe");
    QCOMPARE(cutOff(f.window.get()).join(u'\n'), QString());
}

// The macro supplies a main with the application object that widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
