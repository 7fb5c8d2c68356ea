// Shows the splash window and the three pages of the main window on a demo folder of
// favourites and writes a screenshot of each into the folder given on the command line.
// Run it under a virtual display: scripts/screenshots.sh.

#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "platform/Paths.h"
#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FolderBrowser.h"
#include "ui/MainWindow.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Answers the colour dialogs with a fixed palette and opens nothing.
class DemoDesktop final : public zelm::Desktop
{
public:
    QString BrowseForFolder(QWidget*, const QString&, const QString&, int) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override
    {
        static const QColor palette[] = {QColor(0xFF, 0xFD, 0xF5), QColor(0x33, 0x33, 0x33),
                                         QColor(0x1A, 0x5F, 0xB4), QColor(0xE0, 0x1B, 0x24),
                                         QColor(0x81, 0x3D, 0x9C)};
        // Each call steps on by one, so five requests in a row get five different colours and the
        // sixth begins again with the first.
        return palette[m_next++ % 5];
    }
    std::optional<QString> chooseSaveFile(QWidget*, const QString&) override { return {}; }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void warn(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void openDocument(const QString&, std::function<void(bool)>) override {}

private:
    int m_next = 0;
};

// Runs an event loop for the given time, so that showing, painting and pending timers get their
// turn before the caller goes on. Handlers of the windows can run inside this call.
void settle(int ms = 400)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Copies the window's area from the screen rather than rendering the widget, so the frame is in
// the picture and so is whatever lies on top. The window must therefore be showing; settle() gives
// it time to be painted. Returns false when the file could not be saved.
bool shoot(QWidget* window, const QString& path)
{
    settle();
    const QRect area = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool ok = shot.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Writes one favourite below root. The entry may contain folders, which are made first because
// opening a QFile does not create them.
void writeShortcut(const QString& root, const QString& entry, const QByteArray& url)
{
    const QString path = root + QLatin1Char('/') + entry;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// Finds a control by its name and, where several share one, its index; -1 is for a name used once.
// Gives null when the control is not a T.
template <typename T = QWidget>
T* control(zelm::MainWindow& window, const char* name, int index = -1)
{
    return qobject_cast<T*>(window.control(QString::fromLatin1(name), index));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelm::InstallWindowLanguage(zelm::ChooseWindowLanguage(zelm::CurrentLanguageEnvironment()));
    if (argc < 3) {
        std::fprintf(stderr, "usage: zelm_screenshots APP_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QString appFolder = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    // The favourites of a staged home when the script gives one, so that the folder dialog
    // shows that home and nothing of the machine; else a folder of the run's own.
    QTemporaryDir demo;
    const QString stagedHome = qEnvironmentVariable("ZELM_SCREENSHOT_HOME");
    // Without a staged home the favourites lie in the temporary folder and vanish with it at the
    // end of the run; in a staged home they stay.
    const QString favourites =
        (stagedHome.isEmpty() ? demo.path() : stagedHome) + QStringLiteral("/Favorites");
    writeShortcut(favourites, QStringLiteral("Debian.url"), "https://www.debian.org/");
    writeShortcut(favourites, QStringLiteral("ニュース/国内/地域の話題.url"),
                  "https://news.example.jp/local/");
    writeShortcut(favourites, QStringLiteral("ニュース/国内/天気予報.url"),
                  "https://weather.example.jp/");
    writeShortcut(favourites, QStringLiteral("ニュース/海外/World.url"),
                  "https://world.example.com/");
    writeShortcut(favourites, QStringLiteral("趣味/写真/カメラの部屋.url"),
                  "https://camera.example.jp/");
    writeShortcut(favourites, QStringLiteral("趣味/料理/今日の献立.url"),
                  "https://cooking.example.jp/");
    writeShortcut(favourites, QStringLiteral("開発/Qt Documentation.url"), "https://doc.qt.io/");

    // The order of these three matters for their destruction: the splash, whose callback refers to
    // the other two, goes first, then the window, then the desktop it was given.
    DemoDesktop desktop;
    std::unique_ptr<zelm::MainWindow> window;
    zelm::SplashWindow splash([&] {
        // Runs when the splash has finished, and until then the window is null. The preview folder
        // lies in the temporary folder even when the home is staged.
        window = std::make_unique<zelm::MainWindow>(
            desktop,
            zelm::AppFolders{appFolder, demo.path() + QStringLiteral("/preview"), favourites, {}});
        window->show();
    });
    splash.timer()->stop(); // stepped by hand below
    splash.show();
    bool ok = shoot(&splash, out + QStringLiteral("/splash-picture.png"));
    // Two ticks lead from the picture to the text, and two more to the callback that makes the
    // main window.
    splash.tmrMain_Timer();
    splash.tmrMain_Timer();
    // Joined with &= and not &&, so a failed picture is remembered while the later ones are still
    // taken.
    ok &= shoot(&splash, out + QStringLiteral("/splash-text.png"));
    splash.tmrMain_Timer();
    splash.tmrMain_Timer();
    if (!window)
        return 1;

    control<QLineEdit>(*window, "txtFolder")->setText(favourites);
    control<QPushButton>(*window, "cmdSearch")->click();
    control<QLineEdit>(*window, "txtSearch")->setText(QStringLiteral("ニュース"));
    control<QPushButton>(*window, "cmdSelect")->click();
    control<QPushButton>(*window, "cmdAdd")->click();
    // The ticks and the lower list agree: the ticked entries are the ones added.
    ok &= shoot(window.get(), out + QStringLiteral("/selection.png"));

    // Set before the dialog opens, because BrowseForFolder returns only after the dialog has
    // closed. The timer fires in the dialog's own event loop, takes the picture and closes it,
    // which lets the call below return.
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ok &= shoot(dialog, out + QStringLiteral("/folder-dialog.png"));
            dialog->close();
        }
    });
    // The function is called directly, since DemoDesktop answers a request for a folder with an
    // empty string and shows nothing.
    zelm::FolderBrowserState browser;
    zelm::BrowseForFolder(window.get(), zelm::WindowText("フォルダを選択してください"),
                          favourites + QStringLiteral("/ニュース"),
                          zelm::BIF_RETURNONLYFSDIRS | zelm::BIF_STATUSTEXT, browser);

    control<QPushButton>(*window, "cmdDel")->click();
    control<QPushButton>(*window, "cmdAdd")->click();
    control<QPushButton>(*window, "cmdNext")->click();
    auto* templates = control<QComboBox>(*window, "cmbMain");
    // findText gives -1 when there is no such template; the first entry is then used.
    const int table = qMax(0, templates->findText(QStringLiteral("Table.html")));
    templates->setCurrentIndex(table);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand.
    Q_EMIT templates->activated(table);
    // Sends each swatch's clicked signal by name, for indexes 0 to 4, as a mouse click would.
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(control(*window, "lblColor", i), "clicked");
    ok &= shoot(window.get(), out + QStringLiteral("/template.png"));

    control<QPushButton>(*window, "cmdExe")->click();
    // The box as a person leaves it after looking for a folder: focused, the place selected.
    window->activateWindow();
    auto* page = control<zelm::PageView>(*window, "txtRes");
    page->setFocus();
    page->find(QStringLiteral("ニュース\\海外"));
    ok &= shoot(window.get(), out + QStringLiteral("/result.png"));
    // 0 means that each picture was written and 1 that one failed; wrong arguments have already
    // ended the run with 2.
    return ok ? 0 : 1;
}
