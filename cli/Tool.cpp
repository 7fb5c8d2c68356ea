/*
 * Gives the command-line tools their shared start, argument handling and messages. A tool calls
 * NameTool first, because every message takes its prefix from the application name, then adds its
 * options and calls ParseArguments. The functions that read values out of the parser rely on that
 * parse having succeeded. Bad input ends in ExitWith, so callers go on only with usable values.
 */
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
    // Runs the exit handlers but not the destructors of the caller's locals, so removing a
    // half-written file is left to the cleanup NameTool sets up.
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
    // parse() instead of process() keeps the wording and status of errors with ExitWith. It comes
    // first, so an unknown option is reported even beside --help.
    if (!parser.parse(QCoreApplication::arguments()))
        ExitWith(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    // Comes after --help and --version, which therefore still answer without the converter.
    if (!CodePageAvailable())
        ExitWith(ReasonText(kNoCodePage));
}

std::function<void(const QString& entryPath, const Failure& why)> LeftOutWarning(bool quiet)
{
    return [quiet](const QString& entryPath, const Failure& why) {
        if (!quiet)
            Warn(QStringLiteral("left out %1: %2").arg(entryPath, ReasonText(why)));
    };
}

void AddOptions(QCommandLineParser& parser, std::initializer_list<ToolOption> options)
{
    for (const ToolOption& option : options) {
        // "o,output" splits into "o" and "output", giving -o and --output.
        QCommandLineOption added(QString::fromLatin1(option.names).split(u','),
                                 QString::fromUtf8(option.help));
        if (option.value)
            added.setValueName(QString::fromLatin1(option.value));
        if (option.fallback)
            added.setDefaultValue(QString::fromLatin1(option.fallback));
        parser.addOption(added);
    }
}

int PositiveOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    // The fallback is returned unchecked, so a caller can pass 0 to mean "not given", a value
    // nobody can type.
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    // toInt() also fails on "1.5", "10s" and numbers too large for an int.
    if (!ok || value <= 0)
        ExitWith(QStringLiteral("--%1 takes a whole number above 0, got \"%2\"")
                     .arg(name, parser.value(name)));
    return value;
}

QString FolderArgument(const QCommandLineParser& parser)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1)
        ExitWith(QStringLiteral("expected one FOLDER, got %1 arguments").arg(arguments.size()));
    return arguments.first();
}

} // namespace zelm
