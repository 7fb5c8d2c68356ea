#pragma once

#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace zelm {

/** What zelm-page builds a page of. */
struct PageRequest
{
    QString favouritesFolder;
    TemplateParts parts;           // as loaded from the template, colour tags still in place
    std::optional<QString> title;  // instead of the template's
    std::optional<QString> select; // the 「選択」 text
    ColorSet colors;
    QString iconFolder; // where #ICON# finds the sites' icons; empty: the neutral icon for all
    PageEncoding encoding = PageEncoding::CodePage932;
};

/**
 * Builds the page of the request and hands its bytes (code page 932, or UTF-8 with its
 * character-set line and the addresses as the shortcuts hold them; the final CR LF) to out
 * piece by piece, so that memory does not grow with the page. The folder stream's threads walk
 * the folder, sort each folder's files and read the shortcuts (see StreamShortcuts) while this
 * one builds the lines, in list order, by the same steps as the window's Create command: in the
 * code page, the bytes are those that saving the window's page gives. out answers false to stop.
 * The listing's result is returned; on a failed listing the bytes handed out so far are not a page.
 */
ListingResult StreamLinkPage(const PageRequest& request,
                             const std::function<bool(QByteArrayView)>& out,
                             const EntryFailed& entryFailed);

} // namespace zelm
