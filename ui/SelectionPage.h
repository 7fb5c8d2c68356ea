#pragma once

#include <QtGlobal>

class QLineEdit;
class QListWidget;
class QPushButton;
class QString;

namespace zelm {

class CheckList;
class MainWindow;

/**
 * The selection page's commands: name the favourites folder, list its shortcuts, tick them and
 * carry the ticked ones into the list of chosen entries, lstEdit.
 */
class SelectionPage
{
    Q_DISABLE_COPY_MOVE(SelectionPage)

public:
    explicit SelectionPage(MainWindow& window);

private:
    void cmdFolder_Click();
    void txtFolder_Change(const QString& text);
    void cmdSearch_Click();
    void cmdAll_Click();
    void cmdNot_Click();
    void txtSearch_Change();
    void cmdSelect_Click();
    void lstFilePath_Click();
    void cmdAdd_Click();
    void cmdDel_Click();

    MainWindow& m_window;
    QLineEdit* txtFolder;
    QPushButton* cmdFolder;
    CheckList* lstFilePath;
    QPushButton* cmdSearch;
    QPushButton* cmdAll;
    QPushButton* cmdNot;
    QLineEdit* txtSearch;
    QPushButton* cmdSelect;
    QListWidget* lstEdit;
    QPushButton* cmdAdd;
    QPushButton* cmdDel;
    QPushButton* cmdNext;
};

} // namespace zelm
