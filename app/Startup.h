#pragma once

#include <QByteArray>

#include <optional>

namespace zelm {

class Desktop;

/** The desktop file the menu entry is, which the shell matches the window to. */
inline constexpr char kDesktopFileName[] = "io.github.zelm.Zelm";

/**
 * What zelm says to --help (-h) or --version (-v), found among the arguments before any
 * window system is touched, so that both answer without a display; nothing for any other
 * arguments, which Qt takes.
 */
std::optional<QByteArray> CommandLineAnswer(int argc, const char* const* argv);

/** What start-up reads of the environment to choose Qt's window system by. */
struct SessionEnvironment
{
    QByteArray qtPlatform;     // QT_QPA_PLATFORM
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display;     // DISPLAY
};

/** The session's environment as the process has it. */
SessionEnvironment CurrentSession();

/**
 * The window systems to ask Qt for, in order, or nothing to leave Qt its own choice. On a
 * Wayland session that runs XWayland too, X11 comes first: there the desktop honours the
 * window's buttons (a close box, no minimise, no maximise) and lets the splash centre itself,
 * whereas Qt's own Wayland title bar draws all three buttons on every window and the
 * compositor places the splash. A platform the user chose, by QT_QPA_PLATFORM or -platform,
 * stands.
 */
std::optional<QByteArray> PreferredWindowSystem(const SessionEnvironment& session, int argc,
                                                const char* const* argv);

/**
 * Names the running program for the desktop: "zelm", which X11 gives the window as its class
 * (the desktop file's StartupWMClass), and the desktop file io.github.zelm.Zelm, which Wayland
 * gives it as its app id, so that the dock shows the window under its menu entry.
 */
void NameApplication();

/** The languages the window speaks: the design's, and the one that ships beside it. */
enum class WindowLanguage
{
    Japanese,
    English,
};

/** What start-up reads of the environment to choose the window's language by. */
struct LanguageEnvironment
{
    QByteArray lcAll;      // LC_ALL
    QByteArray lcMessages; // LC_MESSAGES
    QByteArray lang;       // LANG
    QByteArray language;   // LANGUAGE, gettext's list of languages in order
};

/** The environment as the process has it. */
LanguageEnvironment CurrentLanguageEnvironment();

/**
 * Japanese where the desktop's language is Japanese or where it names none (C, POSIX, unset),
 * which keeps every text of the design exactly as it stands; English where the language is
 * English; Japanese for any other, as it ships no other. The messages' locale is LC_ALL, else
 * LC_MESSAGES, else LANG; LANGUAGE's list, where set, goes first, as gettext reads it.
 */
WindowLanguage ChooseWindowLanguage(const LanguageEnvironment& environment);

/**
 * Has the window and Qt's own dialogs (colour, save, message boxes, buttons) speak language:
 * for Japanese, Qt's Japanese texts and a Japanese default locale, for their dates, sizes and
 * columns; for English, the window's English texts beside Qt's own. False, and Japanese, when
 * the English translation could not be loaded.
 */
bool InstallWindowLanguage(WindowLanguage language);

/**
 * True when text can be written in code page 932; otherwise tells the user, in a warning, why
 * Zelm cannot start, rather than spoiling every page later.
 */
bool CodePageReady(Desktop& desktop, bool available);

} // namespace zelm
