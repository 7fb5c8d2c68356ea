#pragma once

namespace zelm {

/** Has Qt's own dialogs (colour, save, message boxes, buttons) speak Japanese, as Zelm does. */
void InstallQtTranslations();

} // namespace zelm
