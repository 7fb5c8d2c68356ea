/*
 * Passes the kept colour and file name to the Desktop as starting values and stores back what was
 * chosen.
 */
#include "platform/gui/CommonDialog.h"

#include "platform/gui/Desktop.h"

namespace zelm {

QColor DialogColor(int color)
{
    // 0x80FF gives red 255, green 128, blue 0.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void CommonDialog::ShowColor(QWidget* owner)
{
    if (const std::optional<QColor> chosen = m_desktop.chooseColor(owner, DialogColor(Color)))
        Color = chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16);
}

bool CommonDialog::ShowSave(QWidget* owner)
{
    // With CancelError off, a Cancel answers true and FileName keeps its old value.
    const std::optional<QString> chosen = m_desktop.chooseSaveFile(owner, FileName);
    if (!chosen)
        return !CancelError;
    FileName = *chosen;
    return true;
}

} // namespace zelm
