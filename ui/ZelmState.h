#pragma once

#include "pagegen/FavouriteEntry.h"
#include "templates/TemplateText.h"

#include <QString>

namespace zelm {

/** The state the window's commands share, under the names the commands know it by. */
struct ZelmState
{
    int RootLength = 0;
    QString SampleFolder;
    QString PageText;
    FavouriteEntry entry; // EntryUrl, EntryTitle, EntryKind
    ColorSet colors;      // ColorBack, ColorFont, ColorLink, ColorHover, ColorVisited
};

/** The folders the window works with; the program takes them from the platform, tests make them. */
struct AppFolders
{
    QString application;  // holds the program, and "Sample" beside it
    QString preview;      // private to the user, for the preview page
    QString favourites;   // where the folder dialog starts
    QString ownTemplates; // the user's own templates, listed first and saved into; empty
                          // when "Sample" beside the program takes them (a mend of the
                          // design's one folder, which an installed program cannot write)
    QString icons = {};   // the sites' icons for #ICON#; empty: the neutral icon for every site
};

} // namespace zelm
