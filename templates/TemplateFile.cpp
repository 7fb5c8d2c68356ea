/*
 * Reads a template file into text, cuts it into title, body and main, and puts such parts together
 * again as a page. Loading runs from ReadTemplateText through ParseTemplate; LoadPageTemplate also
 * insists on an entry pattern. Failures of reading are passed on unchanged. CheckTemplateName
 * judges a name by its text alone, without touching the disk.
 */
#include "templates/TemplateFile.h"

#include "platform/TextFile.h"
#include "platform/WindowText.h"
#include "templates/TemplateText.h"

#include <QFile>
#include <QRegularExpression>

namespace zelm {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

Result<QString> ReadTemplateText(const QByteArray& nativePath)
{
    TextReader reader;
    if (Result<> opened = reader.open(nativePath, kTemplateReadLimit); !opened)
        return opened.failure();
    QString text;
    while (!reader.atEnd()) {
        const Result<QString> line = reader.readLine();
        if (!line)
            return line.failure();
        text += *line;
        // The last line gets its CR LF too, whether or not the file ended with one.
        text += kCrLf;
    }
    return text;
}

Result<QString> ReadTemplateText(const QString& path)
{
    return ReadTemplateText(QFile::encodeName(path));
}

TemplateParts ParseTemplate(const QString& text)
{
    TemplateParts parts;
    parts.title = GetBetween(text, QStringLiteral("<title>"), QStringLiteral("</title>"));
    // The opening marker stops before ">", so the tag's attributes and its ">" come along in the
    // cut text. From "<style type=x>p{}</style>" it is " type=x>p{}", which "<STYLE" then
    // completes.
    const QString style = GetBetween(text, QStringLiteral("<style"), QStringLiteral("</style>"));
    if (!style.isEmpty())
        parts.body = QStringLiteral("<STYLE") + style + QStringLiteral("</STYLE>") + kCrLf;
    parts.body += QLatin1String(kCharsetLine) + kCrLf;
    const QString bodyTag = GetBetween(text, QStringLiteral("<body"), QStringLiteral(">"));
    if (!bodyTag.isEmpty())
        parts.body += QStringLiteral("<body") + bodyTag + QStringLiteral(">") + kCrLf;
    const QString pattern =
        GetBetween(text, QStringLiteral("<!--start-->"), QStringLiteral("<!--end-->"));
    // CR LF is added only to a pattern that was found: main must stay empty otherwise, since
    // LoadPageTemplate tells a missing pattern by that.
    if (!pattern.isEmpty())
        parts.main = pattern + kCrLf;
    return parts;
}

Result<TemplateParts> LoadTemplate(const QByteArray& nativePath)
{
    const Result<QString> text = ReadTemplateText(nativePath);
    if (!text)
        return text.failure();
    return ParseTemplate(*text);
}

Result<TemplateParts> LoadPageTemplate(const QByteArray& nativePath)
{
    Result<TemplateParts> parts = LoadTemplate(nativePath);
    if (parts && parts->main.isEmpty())
        return Fail(0,
                    QStringLiteral("it has no entry pattern between <!--start--> and <!--end-->"));
    return parts;
}

ListingResult ListTemplateFiles(ListTarget& list, const QString& sampleFolder, int RootLength,
                                const WalkReport& walking)
{
    return ListFiles(list, sampleFolder, QLatin1String(kTemplateSuffix), RootLength, walking);
}

QString ComposeTemplate(const TemplateParts& parts)
{
    // No line end is added after main, because a parsed one brings its own; an empty main leaves
    // the two markers on adjoining lines.
    return QStringLiteral("<Html>") + kCrLf + QStringLiteral("<Head><Title>") + parts.title +
           QStringLiteral("</Title>") + kCrLf + parts.body + kCrLf +
           QStringLiteral("<!--Start-->") + kCrLf + parts.main + QStringLiteral("<!--End-->") +
           kCrLf + QStringLiteral("</Body></Html>");
}

Result<> CheckTemplateName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return Fail(0, WindowText("テンプレートの名前が空です。"));
    // Refuses "C:name" as well as "C:\name", as a drive letter leads out of the folder even
    // without a separator.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(u'/') || name.startsWith(u'\\') || drive.match(name).hasMatch())
        return Fail(
            0,
            WindowText("テンプレートの名前にはテンプレートフォルダの中の名前を指定してください。"));
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators);
    // Compared part by part, so "a/../b" is refused while "a..b" passes.
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return Fail(0, WindowText("テンプレートの名前に「..」は使えません。"));
    }
    return {};
}

} // namespace zelm
