#pragma once

#include <QString>

namespace zelm {

/** The sample entry the preview fills the entry tags with. */
extern const QString kSampleUrl;
extern const QString kSampleTitle;
extern const QString kSampleKind;

/** The preview page of the current boxes, without the line end that the writer adds. */
QString ComposePreviewPage(const QString& title, const QString& body, const QString& main);

struct PreviewFile
{
    bool ok = false;
    QString path;
    QString error;
};

/**
 * Writes the page as "Zelmora.html" in folder, a folder private to the user: created with
 * owner-only rights when missing, refused when it is a link or someone else's. The file is
 * never written through a symbolic link.
 */
PreviewFile WritePreview(const QString& folder, const QString& page);

} // namespace zelm
