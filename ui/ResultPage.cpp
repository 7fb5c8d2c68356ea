/*
 * Shows a finished page and, on a click or Ctrl+S, writes it to a file the user names and opens
 * that file in the browser. The text written comes from the window's shared state, not from the
 * box, so the state's PageText must already hold the page when showPage is called.
 */
#include "ui/ResultPage.h"

#include "pagegen/LinkPageBuilder.h"
#include "platform/SystemError.h"
#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"
#include "ui/MainWindow.h"
#include "ui/PageView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QPushButton>

namespace zelm {

ResultPage::ResultPage(MainWindow& window)
    : m_window(window), txtRes(window.require<PageView>("txtRes")),
      cmdSaveFile(window.require<QPushButton>("cmdSaveFile"))
{
    QObject::connect(cmdSaveFile, &QPushButton::clicked, &window, [this] { cmdSaveFile_Click(); });
    // Ctrl+S saves, as in every program with a 保存; the shortcut lives while the page shows.
    cmdSaveFile->setShortcut(QKeySequence::Save);
}

void ResultPage::showPage(const QString& page)
{
    txtRes->setPlainText(page);
}

void ResultPage::cmdSaveFile_Click()
{
    CommonDialog& cdlMain = m_window.dialog();
    cdlMain.CancelError = true;
    if (!cdlMain.ShowSave(&m_window))
        return;
    const QString path = cdlMain.FileName;
    Desktop& desktop = m_window.desktop();
    // A no here ends the command with nothing written.
    if (QFileInfo::exists(path) &&
        !desktop.askYesNo(&m_window, QStringLiteral("Zelm"),
                          WindowText("「%1」は既にあります。\n置き換えますか？").arg(path)))
        return;
    const Result<> written = SaveLinkPage(path, m_window.state().PageText);
    if (!written.ok()) {
        m_window.warn(WindowText("「%1」を保存できませんでした。\n%2")
                          .arg(path, WindowReasonText(written.failure())));
        return;
    }
    // A failed save has returned by now, so the browser is sent only to a file that was written.
    QCoreApplication::processEvents();
    m_window.openInBrowser(cdlMain.FileName);
}

} // namespace zelm
