#pragma once

#include "platform/Result.h"

#include <QString>

namespace zelm {

/** The sample entry the preview fills the entry tags with. */
extern const QString kSampleUrl;
extern const QString kSampleTitle;
extern const QString kSampleKind;

/** The preview page of the current boxes, without the line end that the writer adds. */
QString ComposePreviewPage(const QString& title, const QString& body, const QString& main);

/**
 * Writes the page as "Zelmora.html" in folder, a folder private to the user: created with
 * owner-only rights when missing, narrowed to them when wider, refused when it is a link or
 * someone else's. The page is a new owner-only file each time; whatever lay in its place (a
 * planted file, a FIFO, a link) is replaced, never written into or read through. Gives the
 * page's path; a failure names that path too.
 */
Result<QString> WritePreview(const QString& folder, const QString& page);

} // namespace zelm
