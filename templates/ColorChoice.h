#pragma once

#include <QString>

#include <optional>

namespace zelm {

/** True for a colour string: "#" and six hexadecimal digits in capitals, red, green, blue. */
bool IsColorString(QStringView text);

/** A colour given as "#RRGGBB" in either case, as its colour string; nothing for anything else. */
std::optional<QString> ParseColorString(const QString& text);

/** A dialog colour (red in the lowest byte, then green, then blue) as "#RRGGBB". */
QString ColorString(qint32 color);

} // namespace zelm
