#include "templates/ColorChoice.h"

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

std::optional<QString> ParseColorString(const QString& text)
{
    const QString upper = text.toUpper();
    if (!IsColorString(upper))
        return std::nullopt;
    return upper;
}

QString ColorString(qint32 color)
{
    const QString hex = QString::number(static_cast<quint32>(color), 16).toUpper();
    const QString s = (QStringLiteral("000000") + hex).right(6);
    return QLatin1Char('#') + s.mid(4, 2) + s.mid(2, 2) + s.mid(0, 2);
}

} // namespace zelm
