/*
 * Settles what must be known before the first window opens: whether the command line only asks a
 * question, which window system Qt should try, and which language to speak. Two functions take a
 * snapshot of the environment, and the choosing functions work from that snapshot alone, so a
 * choice can be tried with made-up values. InstallWindowLanguage and NameApplication then apply
 * results to the whole process. InstallWindowLanguage needs the application object to exist, while
 * the command-line and window-system choices are made without one.
 */
#include "app/Startup.h"

#include "platform/SystemError.h"
#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelm {

namespace {

// "en_US.UTF-8", "ja_JP.eucJP@x", "en": the language's code.
QByteArray languageCode(const QByteArray& locale)
{
    // Cuts at the first separator, so "ja_JP.eucJP@x" gives "ja"; a name without one is kept
    // whole, and an empty name stays empty.
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        ++end;
    return locale.left(end).toLower();
}

std::optional<WindowLanguage> shipped(const QByteArray& code)
{
    if (code == "ja")
        return WindowLanguage::Japanese;
    if (code == "en")
        return WindowLanguage::English;
    return std::nullopt;
}

bool installTranslator(const QString& fileName, const QString& folder)
{
    // Qt does not take ownership of an installed translator, so the application object is made its
    // parent and keeps it alive; one that fails to load or install is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(fileName, folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

LanguageEnvironment CurrentLanguageEnvironment()
{
    return {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"), qgetenv("LANGUAGE")};
}

WindowLanguage ChooseWindowLanguage(const LanguageEnvironment& environment)
{
    QByteArray messages = environment.lcAll;
    if (messages.isEmpty())
        messages = environment.lcMessages;
    if (messages.isEmpty())
        messages = environment.lang;
    const QByteArray code = languageCode(messages);
    // Tested before LANGUAGE is looked at, so a C locale gives Japanese even with LANGUAGE set to
    // "en". "C.UTF-8" arrives here as "c".
    if (code.isEmpty() || code == "c" || code == "posix")
        return WindowLanguage::Japanese;
    QByteArrayList wanted = environment.language.split(':');
    // The locale's own language goes last, as the fallback. LANGUAGE "fr:en" with LANG
    // "ja_JP.UTF-8" tries fr, en, ja and settles on English. An unset LANGUAGE adds one empty
    // entry, which matches nothing.
    wanted << code;
    for (const QByteArray& each : wanted) {
        if (const std::optional<WindowLanguage> language = shipped(languageCode(each)))
            return *language;
    }
    return WindowLanguage::Japanese;
}

bool InstallWindowLanguage(WindowLanguage language)
{
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == WindowLanguage::English) {
        // Qt's own texts are English already; the window's come from its translation.
        if (installTranslator(QStringLiteral("zelm_en"), QStringLiteral(":/i18n"))) {
            // An English system locale is kept with its region, so en_GB keeps British dates; any
            // other system gets US formats to go with the English texts.
            QLocale::setDefault(QLocale::system().language() == QLocale::English
                                    ? QLocale::system()
                                    : QLocale(QLocale::English, QLocale::UnitedStates));
            return true;
        }
        InstallWindowLanguage(WindowLanguage::Japanese); // the design's texts, whole
        return false;
    }
    // The texts are Japanese; so are the dialogs' dates, sizes and columns, whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The result is not checked: without this file only Qt's own texts miss their Japanese, and
    // the window's are unaffected.
    installTranslator(QStringLiteral("qtbase_ja"), qtFolder);
    return true; // the window's own texts are Japanese as written
}

bool CodePageReady(Desktop& desktop, bool available)
{
    if (available)
        return true;
    // No window exists yet to be the warning's parent, hence the null.
    desktop.warn(nullptr, QStringLiteral("Zelm"),
                 WindowText("Zelm を起動できません。\n%1").arg(WindowReasonText(kNoCodePage)));
    return false;
}

std::optional<QByteArray> CommandLineAnswer(int argc, const char* const* argv)
{
    // Starts past the program's name; the first match wins, so "-v --help" prints the version.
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
    // Both displays must be on offer: WAYLAND_DISPLAY "wayland-0" with DISPLAY ":0" gives
    // "xcb;wayland", but with DISPLAY empty Qt is left to choose.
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
