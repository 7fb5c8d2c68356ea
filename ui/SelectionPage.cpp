#include "ui/SelectionPage.h"

#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FolderBrowser.h"
#include "ui/CheckList.h"
#include "ui/ListTargets.h"
#include "ui/MainWindow.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace zelm {
namespace {

// The one local folder a file manager drags, as the list shows its path; nothing for a file,
// for more than one, or for anything else. The address's escapes are the name's bytes, which
// a folder from a Windows archive keeps in code page 932: read as bytes, not as UTF-8.
QString droppedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!OpenFolder(bytes, false))
        return {};
    return ReportedEntryPath({QString(), bytes}); // each name as the list shows it
}

// A folder dragged onto the folder box becomes its text whole, not "file:///…" typed in where
// it fell; anything else dragged there is refused, and the box keeps its text.
class FolderDrop final : public QObject
{
public:
    // The box is also the parent, so Qt deletes the filter along with it and m_box stays valid for
    // as long as the filter lives.
    explicit FolderDrop(QLineEdit* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        // A disabled box is never asked: Qt hands a drag over it to the window behind.
        auto* drag = static_cast<QDropEvent*>(event);
        const QString folder = droppedFolder(drag->mimeData());
        if (folder.isEmpty()) {
            drag->ignore();
            return true;
        }
        if (type == QEvent::Drop)
            m_box->setText(folder);
        drag->acceptProposedAction();
        return true;
    }

private:
    QLineEdit* m_box;
};

} // namespace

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
    // The window is the context object of these connections, so they end with the window and not
    // with this page. As the lambdas capture this, the page must stay alive for as long as the
    // widgets can emit.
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
    // Enter in a box runs its button, as people expect of a search field.
    QObject::connect(txtFolder, &QLineEdit::returnPressed, &window, [this] {
        if (cmdSearch->isEnabled())
            cmdSearch->click();
    });
    QObject::connect(txtSearch, &QLineEdit::returnPressed, &window, [this] {
        if (cmdSelect->isEnabled())
            cmdSelect->click();
    });
    new FolderDrop(txtFolder);
}

void SelectionPage::cmdFolder_Click()
{
    txtFolder->setEnabled(true);
    const QString path = m_window.desktop().BrowseForFolder(
        &m_window, WindowText("フォルダを選択してください"), m_window.folders().favourites,
        BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    txtFolder->setText(path.isEmpty() ? WindowText("キャンセルされた。") : path);
    txtFolder->setEnabled(false);
}

void SelectionPage::txtFolder_Change(const QString& text)
{
    // A Windows path holds "\" and ":"; on this platform a full path starts with "/", or with
    // "~", the home folder, as in a shell.
    const bool windowsPath = text.contains(u'\\') && text.contains(u':');
    // This only enables the button; other text leaves it as it was. C:\Users passes the first
    // test, /home/a the second, and ~/docs the third, because expanding it changes it. Whether the
    // folder exists shows only when the search runs.
    if (windowsPath || text.startsWith(u'/') || WithHomeExpanded(text) != text)
        cmdSearch->setEnabled(true);
}

void SelectionPage::cmdSearch_Click()
{
    lstFilePath->Clear();
    cmdSearch->setEnabled(false);
    // The box shows the folder as it is opened, for the listing and for 作成 after it.
    if (const QString expanded = WithHomeExpanded(txtFolder->text()); expanded != txtFolder->text())
        txtFolder->setText(expanded);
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
    // The focus goes on to the list, not back to a box whose text one key would replace.
    if (result.ok()) {
        lstFilePath->setFocus(Qt::OtherFocusReason);
        return;
    }
    txtFolder->setFocus(Qt::OtherFocusReason);
    txtFolder->deselect();
    m_window.warn(WindowText("フォルダ「%1」を検索できませんでした。\n%2")
                      .arg(result.path(), WindowReasonText(result.failure())));
}

void SelectionPage::cmdAll_Click()
{
    cmdAdd->setEnabled(true);
    lstFilePath->setAllTicked(true);
}

void SelectionPage::cmdNot_Click()
{
    // The ticks go before the button is disabled, so cmdAdd ends up disabled even if changing them
    // emits Click, whose handler enables it.
    lstFilePath->setAllTicked(false);
    cmdAdd->setEnabled(false);
}

void SelectionPage::txtSearch_Change()
{
    cmdSelect->setEnabled(true);
}

void SelectionPage::cmdSelect_Click()
{
    // Earlier ticks are cleared first, so the outcome depends on this search text alone and does
    // not build up over several searches.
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
    // Ticked entries are appended in list order, with no check for ones already in lstEdit: adding
    // the same two ticked entries twice gives four items.
    for (int i = 0; i < lstFilePath->count(); ++i) {
        if (!lstFilePath->isTicked(i))
            continue;
        const ListedEntry& entry = lstFilePath->entry(i);
        auto* item = new QListWidgetItem(entry.path);
        // The item shows entry.path, while nativePath travels along as item data, so a reader of
        // lstEdit need not turn the displayed text back into a path.
        item->setData(kNativePathRole, entry.nativePath);
        lstEdit->addItem(item);
    }
}

void SelectionPage::cmdDel_Click()
{
    // Empties the whole list, whatever is selected in it. The ticks in lstFilePath are left alone,
    // so the same entries can be added again.
    lstEdit->clear();
    cmdNext->setEnabled(false);
}

} // namespace zelm
