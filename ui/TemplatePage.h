#pragma once

#include "listing/FileLister.h"
#include "templates/TemplateText.h"

#include <QtGlobal>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zelm {

class ClickLabel;
class MainWindow;
class TextBox;

/**
 * The template page's commands: list and load templates, save one, pick the five colours,
 * preview the page, and create it (the Create command).
 */
class TemplatePage
{
    Q_DISABLE_COPY_MOVE(TemplatePage)

public:
    explicit TemplatePage(MainWindow& window);

    /** Fills cmbMain with the templates of the Sample folder. */
    void ListTemplates();

private:
    /** The user's own templates, first in the list, in place of shipped ones of their names. */
    void addOwnTemplates(const WalkReport& walking);
    void cmbMain_Click(int index);
    void cmbMain_Change();
    void cmdSave_Click();
    void lblColor_Click(int index);
    void cmdSample_Click();
    void cmdExe_Click();

    MainWindow& m_window;
    QLineEdit* txtTitle;
    QComboBox* cmbMain;
    QPushButton* cmdSave;
    TextBox* txtBody;
    TextBox* txtMain;
    QPushButton* cmdSample;
    QPushButton* cmdExe;
    std::array<ClickLabel*, kColorSlots.size()> lblColor{}; // a swatch for each colour slot
};

} // namespace zelm
