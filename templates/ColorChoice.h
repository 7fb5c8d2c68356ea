#pragma once

#include "platform/Result.h"
#include "templates/TemplateText.h"

#include <QString>

#include <optional>

namespace zelm {

/** True for a colour string: "#" and six hexadecimal digits in capitals, red, green, blue. */
bool IsColorString(QStringView text);

/** A colour given as "#RRGGBB" in either case, as its colour string; fails, in words, for
 * anything else. */
Result<QString> ParseColorString(const QString& text);

/**
 * The colours of a comma list in the order background, text, link, hover, visited, each
 * "#RRGGBB" in either case; one left out stays empty, as in the window before it is picked.
 * Fails, in words, for more than five or a colour of another form.
 */
Result<ColorSet> ParseColorList(const QString& text);

/** A dialog colour (red in the lowest byte, then green, then blue) as "#RRGGBB". */
QString ColorString(qint32 color);

} // namespace zelm
