#include "app/Startup.h"

#include "platform/SystemError.h"
#include "platform/gui/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelm {

void InstallQtTranslations()
{
    // The texts are Japanese; so are the dialogs' dates, sizes and columns, whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

bool CodePageReady(Desktop& desktop, bool available)
{
    if (available)
        return true;
    desktop.warn(
        nullptr, QStringLiteral("Zelm"),
        QStringLiteral("Zelm を起動できません。\n%1").arg(JapaneseReasonText(kNoCodePage)));
    return false;
}

std::optional<QByteArray> CommandLineAnswer(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h")
            return QByteArray(
                "Usage: zelm [Qt options]\n"
                "Turns a folder of Internet shortcuts (.url files) into one HTML link "
                "page, in a window.\n\n"
                "  -h, --help     Show this help and end.\n"
                "  -v, --version  Show the version and end.\n\n"
                "The tools zelm-page, zelm-import, zelm-export, zelm-check and "
                "zelm-refresh do the same\nwithout the window; see their manual "
                "pages.\n");
        if (argument == "--version" || argument == "-v")
            return QByteArray("zelm " ZELM_VERSION "\n");
    }
    return std::nullopt;
}

SessionEnvironment CurrentSession()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("DISPLAY")};
}

std::optional<QByteArray> PreferredWindowSystem(const SessionEnvironment& session, int argc,
                                                const char* const* argv)
{
    if (!session.qtPlatform.isEmpty())
        return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "--platform")
            return std::nullopt;
    }
    const bool wayland = !session.waylandDisplay.isEmpty() || session.sessionType == "wayland";
    if (!wayland || session.x11Display.isEmpty())
        return std::nullopt;
    return QByteArray("xcb;wayland"); // Wayland still, should XWayland refuse the connection
}

void NameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("zelm"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELM_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

} // namespace zelm
