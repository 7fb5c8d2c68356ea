#include "app/Startup.h"

#include "platform/SystemError.h"
#include "platform/gui/Desktop.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelm {

void InstallQtTranslations()
{
    // The texts are Japanese; so are the dialogs' dates, sizes and columns, whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

bool CodePageReady(Desktop& desktop, bool available)
{
    if (available)
        return true;
    desktop.warn(
        nullptr, QStringLiteral("Zelm"),
        QStringLiteral("Zelm を起動できません。\n%1").arg(JapaneseReasonText(kNoCodePage)));
    return false;
}

} // namespace zelm
