#pragma once

#include <QString>

namespace zelm {

/**
 * Entry paths and the paths built from them use "\" between folders, as the lists and the
 * pages show them. This turns such a path into one the operating system opens; on Linux both
 * "\" and "/" separate folders.
 */
QString NativePath(const QString& path);

/** "~" and "~/…" as the shell reads them: the home folder in their place; other text as it is. */
QString WithHomeExpanded(const QString& path);

/** The folder that holds the program, without a final separator. */
QString ApplicationFolder();

/** A folder of the user's own for the preview page ("zelm/preview" in the user's cache). */
QString PrivatePreviewFolder();

/** Where zelm-check keeps the sites' icons and #ICON# finds them ("zelm/icons" in the cache). */
QString SiteIconFolder();

/**
 * Where the user's own templates go: "zelm/Sample" in the user's data folder
 * ($XDG_DATA_HOME, else ~/.local/share), when the "Sample" folder beside the program cannot be
 * written, as once it is installed; empty when it can, as in a build folder, which then keeps
 * the one folder of templates.
 */
QString OwnTemplateFolder(const QString& applicationFolder);

/** Where the folder dialog starts: "Favorites" in the home folder when it exists, else home. */
QString DefaultFavoritesFolder();

} // namespace zelm
