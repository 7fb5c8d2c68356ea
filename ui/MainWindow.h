#pragma once

#include "platform/gui/CommonDialog.h"
#include "ui/ControlTable.h"
#include "ui/ZelmState.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QPushButton;

namespace zelm {

class ClickLabel;
class Desktop;
class ResultPage;
class SelectionPage;
class TemplatePage;

/** Where the items of lstEdit and cmbMain keep their files' real name bytes. */
inline constexpr int kNativePathRole = Qt::UserRole;
/** The folder a template of the list lies in, when it is not the "Sample" beside the program. */
inline constexpr int kTemplateFolderRole = Qt::UserRole + 1;

/**
 * The main window: three pages of controls in one fixed-size window, made from the control
 * table. It owns the controls, the state the pages share and the moves between pages; each
 * page's own commands live in its page class.
 */
class MainWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    MainWindow(Desktop& desktop, AppFolders folders, QWidget* parent = nullptr);
    ~MainWindow() override;

    /** Shows the controls of one page and hides those of the other two. */
    void ShowPage(Page page);

    /** A control by its name, and its index for members of a control array; null if none. */
    QWidget* control(const QString& name, int index = -1) const;

    /**
     * The control of that name and kind. A name the table lacks, or a control of another kind,
     * is a fault of the program itself: it ends at start-up with the name, in every build.
     */
    template <typename T> T* require(const char* name, int index = -1) const
    {
        return checked<T>(qobject_cast<T*>(control(QString::fromLatin1(name), index)), name, index);
    }

    const ZelmState& state() const { return m_state; }
    ZelmState& state() { return m_state; }
    Desktop& desktop() const { return m_desktop; }
    const AppFolders& folders() const { return m_folders; }
    CommonDialog& dialog() { return cdlMain; }
    ResultPage& resultPage() const { return *m_resultPage; }
    TemplatePage& templatePage() const { return *m_templatePage; }

    /** True once the program is ending; long commands stop at their next pause. */
    bool isEnding() const { return m_ending; }
    /** The caption while the lister walks: "Zelmora" and the folder. */
    void showWalking(const QString& folder);
    /** Tells the user what went wrong, in a warning box of the window's own. */
    void warn(const QString& text);
    /** Opens the file in the user's browser; when none opens it, says so and names the file. */
    void openInBrowser(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename T> static T* checked(T* widget, const char* name, int index)
    {
        if (!widget)
            missingControl(name, index);
        return widget;
    }
    [[noreturn]] static void missingControl(const char* name, int index);

    void createControls();
    void nameForAssistiveTechnology();
    QWidget* createControl(const ControlSpec& spec);
    void connectCommands();
    void Form_Load();
    void EndProgram();

    // Page changes.
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdBack2_Click();

    Desktop& m_desktop;
    const AppFolders m_folders;
    ZelmState m_state;
    CommonDialog cdlMain;
    bool m_ending = false;
    QHash<QString, QWidget*> m_controls;

    QPushButton* cmdNext = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdBack2 = nullptr;
    QPushButton* cmdExe = nullptr;
    QPushButton* cmdOK = nullptr;
    ClickLabel* Label1 = nullptr;
    ClickLabel* Label2 = nullptr;

    std::unique_ptr<SelectionPage> m_selectionPage;
    std::unique_ptr<TemplatePage> m_templatePage;
    std::unique_ptr<ResultPage> m_resultPage;
};

} // namespace zelm
