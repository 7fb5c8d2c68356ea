#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace zelm {

class Desktop;

/** The dialog's colour number (red in the lowest byte, then green, then blue) as a colour. */
QColor DialogColor(int color);

/**
 * The one dialog component the window shares between its colour dialog and its save dialog:
 * the colour and the file name last from one use to the next.
 */
class CommonDialog
{
public:
    explicit CommonDialog(Desktop& desktop) : m_desktop(desktop) {}

    /** The colour, red in the lowest byte, then green, then blue; black at start. */
    int Color = 0;
    /** The file chosen last in the save dialog; empty the first time. */
    QString FileName;
    /** When true, a Cancel in the save dialog ends ShowSave with a failure. */
    bool CancelError = false;

    /** Shows the colour dialog; Cancel leaves Color as it was. */
    void ShowColor(QWidget* owner);
    /** Shows the save dialog; false when it was cancelled with CancelError on. */
    bool ShowSave(QWidget* owner);

private:
    Desktop& m_desktop;
};

} // namespace zelm
