#pragma once

// What reading a shortcut gave, in a form QCOMPARE prints.

#include "shortcut/ShortcutFile.h"

#include <QString>

namespace zelm::test {

/** The address itself, "(none)" for a shortcut without one, or "(failed N)". */
inline QString told(const ShortcutUrl& read)
{
    if (!read)
        return QStringLiteral("(failed %1)").arg(read.error());
    return read->value_or(QStringLiteral("(none)"));
}

} // namespace zelm::test
