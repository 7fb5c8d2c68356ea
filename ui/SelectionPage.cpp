// The selection page's commands: name the favourites folder, list its shortcuts, tick them and
// carry the ticked ones into the list of chosen entries.

#include "listing/FileLister.h"
#include "platform/Desktop.h"
#include "platform/FolderBrowser.h"
#include "platform/SystemError.h"
#include "ui/CheckList.h"
#include "ui/ListTargets.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zelm {

void MainWindow::cmdFolder_Click()
{
    txtFolder->setEnabled(true);
    const QString path =
        m_desktop.BrowseForFolder(this, QStringLiteral("フォルダを選択してください"),
                                  m_folders.favorites, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    txtFolder->setText(path.isEmpty() ? QStringLiteral("キャンセルされた。") : path);
    txtFolder->setEnabled(false);
}

void MainWindow::txtFolder_Change(const QString& text)
{
    // A Windows path holds "\" and ":"; on this platform a full path starts with "/".
    const bool windowsPath = text.contains(u'\\') && text.contains(u':');
    if (windowsPath || text.startsWith(u'/'))
        cmdSearch->setEnabled(true);
}

void MainWindow::cmdSearch_Click()
{
    lstFilePath->Clear();
    cmdSearch->setEnabled(false);
    const QString folder = txtFolder->text();
    m_state.RootLength = RootLengthOf(folder);
    CheckListTarget target(*lstFilePath);
    const ListingResult result =
        ListFiles(target, folder, QStringLiteral("url"), m_state.RootLength,
                  [this](const QString& caption) { setCaption(caption); });
    if (!result.ok) {
        lstFilePath->Clear();
        lstFilePath->setVisible(true);
    }
    cmdSearch->setEnabled(true);
    cmdAll->setEnabled(true);
    cmdNot->setEnabled(true);
    if (!result.ok) {
        warn(QStringLiteral("フォルダ「%1」を検索できませんでした。\n%2")
                 .arg(result.failedPath, JapaneseReasonText(result.error)));
    }
}

void MainWindow::cmdAll_Click()
{
    cmdAdd->setEnabled(true);
    lstFilePath->setAllTicked(true);
}

void MainWindow::cmdNot_Click()
{
    lstFilePath->setAllTicked(false);
    cmdAdd->setEnabled(false);
}

void MainWindow::txtSearch_Change()
{
    cmdSelect->setEnabled(true);
}

void MainWindow::cmdSelect_Click()
{
    lstFilePath->setAllTicked(false);
    const QString text = txtSearch->text();
    cmdAdd->setEnabled(true);
    lstFilePath->setTickedWhere(
        [&](const QString& entry) { return entry.contains(text, Qt::CaseSensitive); });
}

void MainWindow::lstFilePath_Click()
{
    cmdAdd->setEnabled(true);
}

void MainWindow::cmdAdd_Click()
{
    cmdDel->setEnabled(true);
    cmdNext->setEnabled(true);
    for (int i = 0; i < lstFilePath->count(); ++i) {
        if (!lstFilePath->isTicked(i))
            continue;
        auto* item = new QListWidgetItem(lstFilePath->item(i));
        item->setData(kNativePathRole, lstFilePath->nativePath(i));
        lstEdit->addItem(item);
    }
}

void MainWindow::cmdDel_Click()
{
    lstEdit->clear();
    cmdNext->setEnabled(false);
}

} // namespace zelm
