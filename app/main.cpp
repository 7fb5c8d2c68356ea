/*
 * Runs start-up in order: answer the command line, pick the window system, create the application,
 * set its language, check the code page, then show the splash, whose end creates the main window.
 */
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/gui/SystemDesktop.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (const std::optional<QByteArray> answer = zelm::CommandLineAnswer(argc, argv)) {
        std::fwrite(answer->constData(), 1, size_t(answer->size()), stdout);
        // Output is buffered, so a failed write may show only at the flush; it then becomes exit
        // code 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::optional<QByteArray> platform =
        zelm::PreferredWindowSystem(zelm::CurrentSession(), argc, argv);
    // Qt reads this variable while QApplication is constructed, so it must be set before.
    if (platform)
        qputenv("QT_QPA_PLATFORM", *platform);
    QApplication app(argc, argv);
    if (platform) // the browser the page opens in makes its own choice
        qunsetenv("QT_QPA_PLATFORM");
    zelm::NameApplication();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelm.xpm")));
    zelm::InstallWindowLanguage(zelm::ChooseWindowLanguage(zelm::CurrentLanguageEnvironment()));

    zelm::SystemDesktop desktop;
    if (!zelm::CodePageReady(desktop, zelm::CodePageAvailable()))
        return 1;
    const zelm::AppFolders folders{
        zelm::ApplicationFolder(), zelm::PrivatePreviewFolder(), zelm::DefaultFavoritesFolder(),
        zelm::OwnTemplateFolder(zelm::ApplicationFolder()), zelm::SiteIconFolder()};
    // Declared before the splash, whose callback fills it by reference, so it outlives the splash.
    std::unique_ptr<zelm::MainWindow> mainWindow;
    zelm::SplashWindow splash([&] {
        mainWindow = std::make_unique<zelm::MainWindow>(desktop, folders);
        mainWindow->show();
    });
    splash.show();
    return app.exec();
}
