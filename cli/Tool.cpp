#include "cli/Tool.h"

#include "platform/CodePage.h"
#include "platform/SystemError.h"
#include "platform/Temporaries.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace zelm {

void ExitWith(const QString& message, int status)
{
    Warn(message);
    std::exit(status);
}

void NameTool(const char* name)
{
    DiscardTemporariesAtExit();
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELM_VERSION));
}

void KeepQtMessagesOffStandardError()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                         qPrintable(message));
    });
}

void Warn(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message));
}

void ParseArguments(QCommandLineParser& parser)
{
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments()))
        ExitWith(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!CodePageAvailable())
        ExitWith(ReasonText(kNoCodePage));
}

QString FolderArgument(const QCommandLineParser& parser)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1)
        ExitWith(QStringLiteral("expected one FOLDER, got %1 arguments").arg(arguments.size()));
    return arguments.first();
}

} // namespace zelm
