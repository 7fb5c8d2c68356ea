#pragma once

#include <QString>

namespace zelm {

/** A dialog colour (red in the lowest byte, then green, then blue) as "#RRGGBB". */
QString ColorString(qint32 color);

} // namespace zelm
