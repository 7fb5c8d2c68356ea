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
