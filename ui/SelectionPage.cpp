#include "ui/SelectionPage.h"

#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "platform/SystemError.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FolderBrowser.h"
#include "ui/CheckList.h"
#include "ui/ListTargets.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zelm {

SelectionPage::SelectionPage(MainWindow& window)
    : m_window(window), txtFolder(window.require<QLineEdit>("txtFolder")),
      cmdFolder(window.require<QPushButton>("cmdFolder")),
      lstFilePath(window.require<CheckList>("lstFilePath")),
      cmdSearch(window.require<QPushButton>("cmdSearch")),
      cmdAll(window.require<QPushButton>("cmdAll")), cmdNot(window.require<QPushButton>("cmdNot")),
      txtSearch(window.require<QLineEdit>("txtSearch")),
      cmdSelect(window.require<QPushButton>("cmdSelect")),
      lstEdit(window.require<QListWidget>("lstEdit")),
      cmdAdd(window.require<QPushButton>("cmdAdd")), cmdDel(window.require<QPushButton>("cmdDel")),
      cmdNext(window.require<QPushButton>("cmdNext"))
{
    QObject::connect(cmdFolder, &QPushButton::clicked, &window, [this] { cmdFolder_Click(); });
    QObject::connect(txtFolder, &QLineEdit::textChanged, &window,
                     [this](const QString& text) { txtFolder_Change(text); });
    QObject::connect(cmdSearch, &QPushButton::clicked, &window, [this] { cmdSearch_Click(); });
    QObject::connect(cmdAll, &QPushButton::clicked, &window, [this] { cmdAll_Click(); });
    QObject::connect(cmdNot, &QPushButton::clicked, &window, [this] { cmdNot_Click(); });
    QObject::connect(txtSearch, &QLineEdit::textChanged, &window, [this] { txtSearch_Change(); });
    QObject::connect(cmdSelect, &QPushButton::clicked, &window, [this] { cmdSelect_Click(); });
    QObject::connect(lstFilePath, &CheckList::Click, &window, [this] { lstFilePath_Click(); });
    QObject::connect(cmdAdd, &QPushButton::clicked, &window, [this] { cmdAdd_Click(); });
    QObject::connect(cmdDel, &QPushButton::clicked, &window, [this] { cmdDel_Click(); });
}

void SelectionPage::cmdFolder_Click()
{
    txtFolder->setEnabled(true);
    const QString path = m_window.desktop().BrowseForFolder(
        &m_window, QStringLiteral("フォルダを選択してください"), m_window.folders().favorites,
        BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    txtFolder->setText(path.isEmpty() ? QStringLiteral("キャンセルされた。") : path);
    txtFolder->setEnabled(false);
}

void SelectionPage::txtFolder_Change(const QString& text)
{
    // A Windows path holds "\" and ":"; on this platform a full path starts with "/".
    const bool windowsPath = text.contains(u'\\') && text.contains(u':');
    if (windowsPath || text.startsWith(u'/'))
        cmdSearch->setEnabled(true);
}

void SelectionPage::cmdSearch_Click()
{
    lstFilePath->Clear();
    cmdSearch->setEnabled(false);
    const QString folder = txtFolder->text();
    m_window.state().RootLength = RootLengthOf(folder);
    CheckListTarget target(*lstFilePath);
    const ListingResult result =
        ListShortcuts(target, folder, m_window.state().RootLength,
                      [this](const QString& walked) { m_window.showWalking(walked); });
    if (!result.ok()) {
        lstFilePath->Clear();
        lstFilePath->setVisible(true);
    }
    cmdSearch->setEnabled(true);
    cmdAll->setEnabled(true);
    cmdNot->setEnabled(true);
    if (!result.ok()) {
        m_window.warn(QStringLiteral("フォルダ「%1」を検索できませんでした。\n%2")
                          .arg(result.path(), JapaneseReasonText(result.error())));
    }
}

void SelectionPage::cmdAll_Click()
{
    cmdAdd->setEnabled(true);
    lstFilePath->setAllTicked(true);
}

void SelectionPage::cmdNot_Click()
{
    lstFilePath->setAllTicked(false);
    cmdAdd->setEnabled(false);
}

void SelectionPage::txtSearch_Change()
{
    cmdSelect->setEnabled(true);
}

void SelectionPage::cmdSelect_Click()
{
    lstFilePath->setAllTicked(false);
    const QString text = txtSearch->text();
    cmdAdd->setEnabled(true);
    lstFilePath->setTickedWhere([&](const QString& entry) { return IsSelectedBy(entry, text); });
}

void SelectionPage::lstFilePath_Click()
{
    cmdAdd->setEnabled(true);
}

void SelectionPage::cmdAdd_Click()
{
    cmdDel->setEnabled(true);
    cmdNext->setEnabled(true);
    for (int i = 0; i < lstFilePath->count(); ++i) {
        if (!lstFilePath->isTicked(i))
            continue;
        const ListedEntry& entry = lstFilePath->entry(i);
        auto* item = new QListWidgetItem(entry.path);
        item->setData(kNativePathRole, entry.nativePath);
        lstEdit->addItem(item);
    }
}

void SelectionPage::cmdDel_Click()
{
    lstEdit->clear();
    cmdNext->setEnabled(false);
}

} // namespace zelm
