/*
 * Checks and converts "#RRGGBB" colours. Text input is put in capitals before the strict check, so
 * the check itself takes no small letters, and a list is parsed item by item into the slots of a
 * ColorSet.
 */
#include "templates/ColorChoice.h"

#include <QStringList>

namespace zelm {

bool IsColorString(QStringView text)
{
    if (text.size() != 7 || text[0] != u'#')
        return false;
    for (QChar c : text.sliced(1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

Result<QString> ParseColorString(const QString& text)
{
    const QString upper = text.toUpper();
    if (!IsColorString(upper))
        return Fail(0, QStringLiteral("malformed colour \"%1\": use #RRGGBB").arg(text));
    return upper;
}

Result<ColorSet> ParseColorList(const QString& text)
{
    const QStringList values = text.split(u',');
    // Checked before the loop, which uses each item's position as an index into kColorSlots.
    if (values.size() > int(kColorSlots.size()))
        return Fail(
            0,
            QStringLiteral("a colour list takes at most five colours, got %1").arg(values.size()));
    ColorSet colors;
    for (int i = 0; i < values.size(); ++i) {
        const QString value = values[i].trimmed();
        // An empty item still uses up its position: ",#ff0000" leaves the first slot empty and
        // sets the second.
        if (value.isEmpty())
            continue;
        const Result<QString> color = ParseColorString(value);
        if (!color)
            return Fail(0, QStringLiteral("malformed colour \"%1\" for %2: use #RRGGBB")
                               .arg(value, QLatin1String(kColorSlots[size_t(i)].tag)));
        colors.*kColorSlots[size_t(i)].value = *color;
    }
    return colors;
}

QString ColorString(qint32 color)
{
    // Unsigned, so that a negative value gets no minus sign among its digits. For 255 the padded
    // text is "0000FF", and swapping the outer pairs gives "#FF0000".
    const QString hex = QString::number(static_cast<quint32>(color), 16).toUpper();
    const QString s = (QStringLiteral("000000") + hex).right(6);
    return QLatin1Char('#') + s.mid(4, 2) + s.mid(2, 2) + s.mid(0, 2);
}

} // namespace zelm
