#pragma once

#include <QString>

namespace zelm {

/** A count and its noun, singular for one: "1 folder", "2 folders", "0 folders". */
inline QString Counted(qint64 count, const char* one, const char* many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace zelm
