#include "templates/ColorChoice.h"

namespace zelm {

QString ColorString(qint32 color)
{
    const QString hex = QString::number(static_cast<quint32>(color), 16).toUpper();
    const QString s = (QStringLiteral("000000") + hex).right(6);
    return QLatin1Char('#') + s.mid(4, 2) + s.mid(2, 2) + s.mid(0, 2);
}

} // namespace zelm
