/*
 * Runs table-driven checks on the string functions that cut a part out of a page template and fill
 * its tags, such as #URL# or #BACK#. QTest pairs a test slot with the slot of the same name plus
 * _data: the data slot declares the columns and adds named rows, and the test slot then runs once
 * for each row. The rows hold exact results for odd input, such as adjacent tags or values that
 * hold tags themselves, so they fix the order of the passes and the place where a search goes on.
 * One table is reused by a second data slot, which therefore depends on its columns.
 */
#include "templates/TemplateText.h"

#include <QTest>

using namespace zelm;

// Lets ColorSet be a column type, as addColumn and QFETCH need a type known to Qt's meta-type
// system. The macro has to stand at global scope, outside any namespace, and ahead of the first
// use of the type in a column.
Q_DECLARE_METATYPE(zelm::ColorSet)

class TestTemplateText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getBetween_data();
    void getBetween();
    void replaceAll_data();
    void replaceAll();
    void replaceEntryTags_data();
    void replaceEntryTags();
    void entryPatternFillsAsTheThreePasses_data();
    void entryPatternFillsAsTheThreePasses();
    void replaceColorTags_data();
    void replaceColorTags();
};

// The rows fix two rules: letter case in the text does not matter for finding a marker, and what
// comes back is cut from the text as written. A missing marker, or nothing between the two, gives
// an empty string, so a caller cannot tell these cases apart.
void TestTemplateText::getBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("capital markers, words keep their case") << "<HTML><TITLE>My Link Page</TITLE>"
                                                            << "<title>"
                                                            << "</title>"
                                                            << "My Link Page";
    QTest::newRow("mixed-case markers") << "<TiTlE>aBc</tItLe>"
                                        << "<title>"
                                        << "</title>"
                                        << "aBc";
    QTest::newRow("first of two") << "<title>one</title><title>two</title>"
                                  << "<title>"
                                  << "</title>"
                                  << "one";
    QTest::newRow("no start marker") << "<head></title>"
                                     << "<title>"
                                     << "</title>"
                                     << "";
    // An open start marker does not yield the rest of the text: "<title>open" gives an empty
    // string, not "open".
    QTest::newRow("start marker without end marker") << "<title>open"
                                                     << "<title>"
                                                     << "</title>"
                                                     << "";
    QTest::newRow("end marker only before the start") << "</title><title>x"
                                                      << "<title>"
                                                      << "</title>"
                                                      << "";
    // The start marker "<body" covers positions 0 to 4 and ">" stands at 5, so the length between
    // them is 5 - 5 = 0 and the result is empty.
    QTest::newRow("body tag without attributes: n = 0") << "<BODY>\r\n"
                                                        << "<body"
                                                        << ">"
                                                        << "";
    // The start marker leaves out the closing ">", so the result is the attribute list with its
    // leading blank. That blank is part of the expected value.
    QTest::newRow("body tag with attributes") << "<Body bgcolor=\"#BACK#\" text=\"#FONT#\">"
                                              << "<body"
                                              << ">"
                                              << " bgcolor=\"#BACK#\" text=\"#FONT#\"";
    // "abc" starts at 1 and ends before 4, while "bc" is found at 2. The length is 2 - 4 = -2,
    // which has to give an empty string and must not reach a substring call, where a negative
    // length can mean "up to the end".
    QTest::newRow("end marker inside the start marker: n < 0") << "xabcz"
                                                               << "abc"
                                                               << "bc"
                                                               << "";
    // Case is ignored on the side of the text alone: the marker is compared as it was passed in.
    // Callers therefore have to pass markers in small letters, even when the template itself is
    // written in capitals.
    QTest::newRow("a marker holding a capital is never found") << "<TITLE>x</TITLE>"
                                                               << "<TITLE>"
                                                               << "</TITLE>"
                                                               << "";
    // The full-width capitals have small forms too, so a result cut from a lower-cased copy would
    // come back as different characters. The row shows that the original text is the source.
    QTest::newRow("non-ASCII text between markers is kept") << "<TITLE>ＭＹ リンク</TITLE>"
                                                            << "<title>"
                                                            << "</title>"
                                                            << "ＭＹ リンク";
    // The line breaks next to the markers belong to the result: the cut begins right behind
    // "<!--start-->", so the CR LF there is kept, as is the one before "<!--end-->".
    QTest::newRow("markers across lines")
        << "<!--START-->\r\n<a href=\"#URL#\">#TITLE#</a>\r\n<!--END-->"
        << "<!--start-->"
        << "<!--end-->"
        << "\r\n<a href=\"#URL#\">#TITLE#</a>\r\n";
}

void TestTemplateText::getBetween()
{
    // QFETCH looks a column up by the name of the variable and checks its type, so these names and
    // types have to match the addColumn calls of the data slot.
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QCOMPARE(GetBetween(text, start, end), expected);
}

// Pins where the search goes on after a replacement, which decides the result when tags touch or
// when a value holds the tag. Note the order of the columns: the value comes before the tag, as in
// the call to ReplaceAll.
void TestTemplateText::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every occurrence") << "a#URL#b#URL#c"
                                      << "http://x"
                                      << "#URL#"
                                      << "ahttp://xbhttp://xc";
    QTest::newRow("no tag") << "plain text"
                            << "v"
                            << "#URL#"
                            << "plain text";
    QTest::newRow("empty text") << ""
                                << "v"
                                << "#URL#"
                                << "";
    QTest::newRow("small letters are text") << "#url# #Url#"
                                            << "v"
                                            << "#URL#"
                                            << "#url# #Url#";
    // Removing the first tag moves the second one to position 0, where the search has already
    // been. It goes on from position 1 and finds nothing more, so one tag stays. Templates filled
    // with empty values depend on this result.
    QTest::newRow("empty value keeps the second of two adjacent tags") << "#BACK##BACK#"
                                                                       << ""
                                                                       << "#BACK#"
                                                                       << "#BACK#";
    // Here the removal leaves ";#BACK#". The second tag now starts at 1, which is where the search
    // goes on, so it is removed as well.
    QTest::newRow("empty value with a character between removes both") << "#BACK#;#BACK#"
                                                                       << ""
                                                                       << "#BACK#"
                                                                       << ";";
    // After the first removal "#BACK##BACK#" is left. The search goes on from 1, finds the tag at
    // 6 and removes it, and the one at 0 stays: of three adjacent tags the middle one survives.
    QTest::newRow("empty value, three adjacent tags") << "#BACK##BACK##BACK#"
                                                      << ""
                                                      << "#BACK#"
                                                      << "#BACK#";
    QTest::newRow("value equal to the tag") << "x#URL#y"
                                            << "#URL#"
                                            << "#URL#"
                                            << "x#URL#y";
    // The first replacement gives "a#URL#x". The value's last character and the text behind it now
    // form a tag at position 1, and this one is filled too, which gives "aa#x". A search that went
    // on behind the whole value would stop at "a#URL#x".
    QTest::newRow("tag formed by the value's end and the text behind it") << "#URL#URL#x"
                                                                          << "a#"
                                                                          << "#URL#"
                                                                          << "aa#x";
    // The two tags in the text share the middle "#". Putting the tag in for itself changes
    // nothing, so what counts here is that the search moves forward and ends.
    QTest::newRow("value equal to the tag, followed by the tag's tail") << "#URL#URL#"
                                                                        << "#URL#"
                                                                        << "#URL#"
                                                                        << "#URL#URL#";
    // Both tags of the text are filled once, and the tag that comes in with the value stays.
    // Searching again from the start of the value would find that tag at position 1 and make the
    // text grow without end.
    QTest::newRow("value holding its own tag ends, behind the value") << "#URL# #URL#"
                                                                      << "x#URL#"
                                                                      << "#URL#"
                                                                      << "x#URL# x#URL#";
    QTest::newRow("value holding its own tag in the middle") << "[#TITLE#]"
                                                             << "a#TITLE#b"
                                                             << "#TITLE#"
                                                             << "[a#TITLE#b]";
    // Moving on by a single character would not be enough here: the value holds its tag again at
    // position 5, so the search would keep finding a new one. It has to pass over the inserted
    // value up to its end.
    QTest::newRow("value starting with its tag and holding it again") << "#URL#"
                                                                      << "#URL##URL#"
                                                                      << "#URL#"
                                                                      << "#URL##URL#";
    // Positions count UTF-16 units, and the emoji takes two of them, so the tag starts at 2.
    // Neither the pair before the tag nor the one behind it may be split.
    QTest::newRow("surrogate pairs pass through") << "😀#URL#😀"
                                                  << "🔗"
                                                  << "#URL#"
                                                  << "😀🔗😀";
}

void TestTemplateText::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAll(text, value, tag), expected);
}

// The rows show that the tags are filled one after the other over the whole text, first the url,
// then the kind, then the title. A tag that arrives inside a value is filled if its pass is still
// to come and stays if it is over.
void TestTemplateText::replaceEntryTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all three") << "<a href=\"#URL#\">#TITLE#</a> (#KIND#)"
                               << "http://u"
                               << "T"
                               << "K"
                               << "<a href=\"http://u\">T</a> (K)";
    QTest::newRow("title tag arriving inside the url is filled") << "#URL#"
                                                                 << "x#TITLE#"
                                                                 << "T"
                                                                 << "K"
                                                                 << "xT";
    QTest::newRow("kind tag arriving inside the url is filled") << "#URL#"
                                                                << "x#KIND#"
                                                                << "T"
                                                                << "K"
                                                                << "xK";
    // This row sets the order of the last two passes: "k#TITLE#" comes in with the kind and still
    // becomes "kT", so the title has to be filled after the kind.
    QTest::newRow("title tag arriving inside the kind is filled") << "#KIND#"
                                                                  << "u"
                                                                  << "T"
                                                                  << "k#TITLE#"
                                                                  << "kT";
    // The url pass is over when the title is put in, so "t#URL#" stays as it is.
    QTest::newRow("url tag arriving inside the title stays") << "#TITLE#"
                                                             << "u"
                                                             << "t#URL#"
                                                             << "K"
                                                             << "t#URL#";
    QTest::newRow("small letters stay") << "#url# #title# #kind#"
                                        << "u"
                                        << "t"
                                        << "k"
                                        << "#url# #title# #kind#";
    QTest::newRow("url holding its own tag ends") << "#URL#|#URL#"
                                                  << "a#URL#"
                                                  << "t"
                                                  << "k"
                                                  << "a#URL#|a#URL#";
}

void TestTemplateText::replaceEntryTags()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceEntryTags(text, url, title, kind), expected);
}

// The expected column of the added rows is computed by ReplaceEntryTags itself. These rows compare
// EntryPattern with the three passes and hold no result of their own; the rows taken over from the
// other table do hold fixed results.
void TestTemplateText::entryPatternFillsAsTheThreePasses_data()
{
    // Every case of the three passes, and the ones where a pattern split once could differ.
    replaceEntryTags_data();
    const auto row = [](const char* name, const char* text, const char* url, const char* title,
                        const char* kind) {
        // The literals arrive in the QString columns because QTest turns a const char* in a row
        // into a QString. The order has to follow the columns that replaceEntryTags_data declares.
        QTest::newRow(name) << text << url << title << kind
                            << ReplaceEntryTags(text, url, title, kind);
    };
    row("plain, split once", "<a href=\"#URL#\">#TITLE#</a>|#KIND#\r\n", "http://a/", "t", "k");
    row("empty values", "[#URL#][#TITLE#][#KIND#]", "", "", "");
    row("tags at both ends", "#TITLE# and #KIND#", "u", "t", "k");
    row("adjacent tags, empty url", "#URL##URL#", "", "t", "k");
    row("adjacent tags, values", "#URL##TITLE##KIND#", "u", "t", "k");
    // With the empty url taken out, "#KI" and "ND#" close up to "#KIND#", which the kind pass then
    // fills with "k". A pattern that was split at its tags beforehand does not see this tag in the
    // text.
    row("tag formed across an empty url", "#KI#URL#ND#", "", "t", "k");
    // The url "#KI" and the text "ND#" behind it form "#KIND#", so the outcome is "k". The tag
    // exists after the url is known, and not when the pattern is split.
    row("tag formed by the url and the text", "#URL#ND#", "#KI", "t", "k");
    // The "#" of the colour opens no tag, and the next "#" belongs to #TITLE#. Splitting at each
    // pair of hashes would take the wrong pieces.
    row("colour left in the pattern", "<font color=\"#FF0000\">#TITLE#</font>", "u", "t", "k");
    row("lone hash at the end", "#TITLE##", "u", "t", "k");
    row("url with a fragment", "<a href=\"#URL#\">#TITLE#</a>", "http://a/#top", "t", "k");
    row("title holding a hash", "#TITLE#/#KIND#", "u", "No. #1", "k");
    row("no tags at all", "just text", "u", "t", "k");
}

void TestTemplateText::entryPatternFillsAsTheThreePasses()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(expected, ReplaceEntryTags(text, url, title, kind));
    // Starting from text that is already there shows that appendFilled adds to the string and does
    // not overwrite it.
    QString out = QStringLiteral("before|");
    EntryPattern(text).appendFilled(out, url, title, kind);
    QCOMPARE(out, "before|" + expected);
}

// The colours are filled like the entry tags, a pass for each slot over the whole text, and an
// unset colour is an empty value. The rules for adjacent tags in replaceAll_data therefore show up
// here as well.
void TestTemplateText::replaceColorTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorSet>("colors");
    QTest::addColumn<QString>("expected");

    const ColorSet none;
    // The values are given by position and all differ, so two slots that were mixed up would show
    // as a wrong digit in the row that names the five tags.
    const ColorSet all{"#000001", "#000002", "#000003", "#000004", "#000005"};
    QTest::newRow("nothing picked removes every tag")
        << "<body bgcolor=\"#BACK#\" text=\"#FONT#\" link=\"#LINK#\">a:hover{#HOVER#}#VISITED#"
        << none << "<body bgcolor=\"\" text=\"\" link=\"\">a:hover{}";
    QTest::newRow("each tag by its own colour") << "#BACK# #FONT# #LINK# #HOVER# #VISITED#" << all
                                                << "#000001 #000002 #000003 #000004 #000005";
    QTest::newRow("adjacent tags with nothing picked keep one")
        << "#BACK##BACK#" << none << "#BACK#";
    QTest::newRow("adjacent tags with a colour are both filled")
        << "#BACK##BACK#" << all << "#000001#000001";
    QTest::newRow("small letters stay") << "#back# #Font#" << all << "#back# #Font#";
    // With the back colour empty, its pass leaves one #BACK# of the adjacent pair. The later
    // passes look for other tags, so it stays, while #LINK# still becomes #000003.
    ColorSet onlyLater = all;
    onlyLater.ColorBack.clear();
    QTest::newRow("a tag an empty colour leaves stays, whatever the later slots hold")
        << "#BACK##BACK# #LINK#" << onlyLater << "#BACK# #000003";
    // The back pass turns the text into "#LINK# #LINK#", and the link pass, which comes later,
    // fills both with #000003.
    ColorSet tagAsValue = all;
    tagAsValue.ColorBack = QStringLiteral("#LINK#");
    QTest::newRow("slots are filled in order: what one puts in, a later one fills")
        << "#BACK# #LINK#" << tagAsValue << "#000003 #000003";
    // The visited pass puts in #BACK# after the back pass is over, so the tag stays in the result.
    ColorSet earlierTag = all;
    earlierTag.ColorVisited = QStringLiteral("#BACK#");
    QTest::newRow("and an earlier slot is not filled again")
        << "#VISITED#" << earlierTag << "#BACK#";
}

void TestTemplateText::replaceColorTags()
{
    QFETCH(QString, text);
    QFETCH(ColorSet, colors);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceColorTags(text, colors), expected);
}

QTEST_APPLESS_MAIN(TestTemplateText)
#include "tst_templatetext.moc"
