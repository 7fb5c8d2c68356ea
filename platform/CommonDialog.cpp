/*
 * Starts the desktop's colour and save choosers from stored values and stores the choice back.
 */
#include "platform/CommonDialog.h"

#include "platform/Desktop.h"

namespace zelm {

void CommonDialog::ShowColor(QWidget* owner)
{
    // Red is the low byte, so 0xFF0000 is pure blue.
    const QColor initial(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    if (const std::optional<QColor> chosen = m_desktop.chooseColor(owner, initial))
        Color = chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16);
}

bool CommonDialog::ShowSave(QWidget* owner)
{
    const std::optional<QString> chosen = m_desktop.chooseSaveFile(owner, FileName);
    // Without a choice FileName stays as it was, and the result is false only when CancelError is
    // set.
    if (!chosen)
        return !CancelError;
    FileName = *chosen;
    return true;
}

} // namespace zelm
