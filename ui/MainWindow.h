#pragma once

#include "platform/CommonDialog.h"
#include "ui/ControlTable.h"
#include "ui/ZelmState.h"

#include <QHash>
#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zelm {

class CheckList;
class ClickLabel;
class Desktop;
class TextBox;

/** Where the items of lstEdit and cmbMain keep their files' real name bytes. */
inline constexpr int kNativePathRole = Qt::UserRole;

/** The main window: three pages of controls in one fixed-size window. */
class MainWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    MainWindow(Desktop& desktop, AppFolders folders, QWidget* parent = nullptr);
    ~MainWindow() override;

    /** Shows the controls of one page and hides those of the other two. */
    void ShowPage(Page page);

    /** A control by its name, and its index for members of a control array. */
    QWidget* control(const QString& name, int index = -1) const;

    const ZelmState& state() const { return m_state; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    QWidget* createControl(const ControlSpec& spec);
    void connectCommands();
    void Form_Load();
    void EndProgram();
    void setCaption(const QString& caption);
    /** Tells the user what went wrong, in a warning box of the window's own. */
    void warn(const QString& text);

    // Page changes and the Create command.
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdBack2_Click();
    void cmdExe_Click();

    // Selection page.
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

    // Template page.
    void ListTemplates();
    void cmbMain_Click(int index);
    void cmbMain_Change();
    void cmdSave_Click();
    void lblColor_Click(int index);
    void cmdSample_Click();

    // Result page.
    void cmdSaveFile_Click();

    Desktop& m_desktop;
    const AppFolders m_folders;
    ZelmState m_state;
    CommonDialog cdlMain;
    bool m_ending = false;
    QHash<QString, QWidget*> m_controls;

    QLineEdit* txtFolder = nullptr;
    QPushButton* cmdFolder = nullptr;
    CheckList* lstFilePath = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdNot = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSelect = nullptr;
    QListWidget* lstEdit = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDel = nullptr;
    QPushButton* cmdNext = nullptr;
    ClickLabel* Label1 = nullptr;
    ClickLabel* Label2 = nullptr;

    QLineEdit* txtTitle = nullptr;
    QComboBox* cmbMain = nullptr;
    QPushButton* cmdSave = nullptr;
    TextBox* txtBody = nullptr;
    TextBox* txtMain = nullptr;
    QPushButton* cmdSample = nullptr;
    QPushButton* cmdExe = nullptr;
    QPushButton* cmdBack = nullptr;
    std::array<ClickLabel*, 16> lblSec{};
    std::array<ClickLabel*, 5> Label8{};
    std::array<ClickLabel*, 5> lblColor{};
    std::array<ClickLabel*, 2> lblFirst{};

    QPlainTextEdit* txtRes = nullptr;
    QPushButton* cmdBack2 = nullptr;
    QPushButton* cmdSaveFile = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace zelm
