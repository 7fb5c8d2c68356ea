#pragma once

#include <QCoreApplication>
#include <QString>

namespace zelm {

/** The context of every window text in the translation files. */
inline constexpr char kWindowTexts[] = "Zelm";

/**
 * A text of the window in the window's language: the design's Japanese as it stands, or its
 * translation where one is installed (InstallWindowLanguage). A table marks its texts with
 * QT_TRANSLATE_NOOP("Zelm", …) and passes them through here where they are shown.
 */
inline QString WindowText(const char* japanese)
{
    return QCoreApplication::translate(kWindowTexts, japanese);
}

} // namespace zelm
