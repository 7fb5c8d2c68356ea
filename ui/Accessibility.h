#pragma once

namespace zelm {

/**
 * Tells Qt's accessibility how to present the window's own widgets to assistive technology
 * (what Orca reads through AT-SPI): the result box as a read-only text with its caret and
 * selection, a colour swatch as a button that opens the colour dialog. Once per program; the
 * main window calls it.
 */
void InstallAccessibility();

} // namespace zelm
