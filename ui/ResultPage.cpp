// The result page's save: write the page where the user says and have the desktop open it.

#include "platform/Desktop.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zelm {

void MainWindow::cmdSaveFile_Click()
{
    cdlMain.CancelError = true;
    if (!cdlMain.ShowSave(this))
        return;
    const QString path = cdlMain.FileName;
    if (QFileInfo::exists(path) &&
        !m_desktop.askYesNo(this, QStringLiteral("Zelm"),
                            QStringLiteral("「%1」は既にあります。\n置き換えますか?").arg(path)))
        return;
    const WriteResult written = WriteTextFile(path, m_state.PageText);
    if (!written.ok) {
        warn(QStringLiteral("「%1」を保存できませんでした。\n%2")
                 .arg(path, JapaneseReasonText(written.error)));
        return;
    }
    QCoreApplication::processEvents();
    m_desktop.openDocument(cdlMain.FileName);
}

} // namespace zelm
