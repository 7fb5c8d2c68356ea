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

/**
 * Has Qt's own dialogs (colour, save, message boxes, buttons) speak Japanese, as Zelm does,
 * their dates, sizes and columns included: the default locale is Japanese too.
 */
void InstallQtTranslations();

/**
 * True when text can be written in code page 932; otherwise tells the user, in a warning, why
 * Zelm cannot start, rather than spoiling every page later.
 */
bool CodePageReady(Desktop& desktop, bool available);

} // namespace zelm
