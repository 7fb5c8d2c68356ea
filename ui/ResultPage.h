#pragma once

#include <QtGlobal>

class QPushButton;
class QString;

namespace zelm {

class MainWindow;
class PageView;

/** The result page: shows the page text and saves it where the user says. */
class ResultPage
{
    Q_DISABLE_COPY_MOVE(ResultPage)

public:
    explicit ResultPage(MainWindow& window);

    /** Puts the page into txtRes, as plain text. */
    void showPage(const QString& page);

private:
    void cmdSaveFile_Click();

    MainWindow& m_window;
    PageView* txtRes;
    QPushButton* cmdSaveFile;
};

} // namespace zelm
