#pragma once

#include "listing/FileLister.h"
#include "templates/TemplateText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelm {

/**
 * Reads a whole template file into one text, each line followed by CR LF. Only a regular file
 * of at most kTemplateReadLimit bytes is read; a failure tells why one is not (a FileReason or
 * errno value).
 */
Result<QString> ReadTemplateText(const QByteArray& nativePath);
Result<QString> ReadTemplateText(const QString& path);

/** Takes the parts out of a template's text by the reading rules, in their order. */
TemplateParts ParseTemplate(const QString& text);

/** Reads a template file and takes its parts out, as choosing it in the window does. */
Result<TemplateParts> LoadTemplate(const QByteArray& nativePath);

/**
 * The same for a page built without the window, which refuses, in words, a template without an
 * entry pattern: every entry would be a bare "<BR>", a wrong file rather than a page.
 */
Result<TemplateParts> LoadPageTemplate(const QByteArray& nativePath);

/** The suffix of template files, the last three characters of their names. */
inline constexpr char kTemplateSuffix[] = "tml";

/** Lists the templates under the template folder. */
ListingResult ListTemplateFiles(ListTarget& list, const QString& sampleFolder, int RootLength,
                                const WalkReport& walking);

/** The text a save writes, without the line end that the writer adds. */
QString ComposeTemplate(const TemplateParts& parts);

/**
 * Whether a name typed for a save is taken: it must name a file inside the template folder, so
 * it may not be empty, absolute, or climb out with ".."; fails, in Japanese words, for one that
 * does not.
 */
Result<> CheckTemplateName(const QString& name);

} // namespace zelm
