#pragma once

namespace zelm {

class Desktop;

/**
 * Has Qt's own dialogs (colour, save, message boxes, buttons) speak Japanese, as Zelm does,
 * their dates, sizes and columns included: the default locale is Japanese too.
 */
void InstallQtTranslations();

/**
 * True when text can be written in code page 932; otherwise tells the user, in a warning, why
 * Zelm cannot start, rather than spoiling every page later.
 */
bool CodePageReady(Desktop& desktop, bool available);

} // namespace zelm
