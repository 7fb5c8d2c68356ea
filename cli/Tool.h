#pragma once

#include "platform/Result.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QCommandLineParser;

namespace zelm {

/**
 * Names the tool after its application object exists: its name and Zelm's version. From then
 * on the files it is writing are removed when it ends or is killed before they are complete.
 */
void NameTool(const char* name);

/**
 * Keeps Qt's own warnings off standard error, where an unattended run's mail would carry them;
 * a fatal one still ends the program with its text.
 */
void KeepQtMessagesOffStandardError();

/** Ends a command-line tool with one line "TOOL: message" on standard error. */
[[noreturn]] void ExitWith(const QString& message, int status = 2);

/** One line "TOOL: message" on standard error; the tool goes on. */
void Warn(const QString& message);

/** What a tool says of an entry it leaves out: "left out ENTRY: why", or nothing when quiet. */
std::function<void(const QString& entryPath, const Failure& why)> LeftOutWarning(bool quiet);

/**
 * Parses the tool's arguments: --help and --version answer and end the program, an argument
 * the parser does not know ends it through ExitWith. The application name names the tool. A
 * system without the Shift_JIS converter ends here too, before any text could be spoiled.
 */
void ParseArguments(QCommandLineParser& parser);

/** One option of a tool: its names ("o,output"), the name of its value (none for a switch, or
 * the choices "a|b"), its help, and the value it has when not given. */
struct ToolOption
{
    const char* names;
    const char* value;
    const char* help;
    const char* fallback = nullptr;
};

/** Adds the table's options to the parser, in its order; they are asked for by their names. */
void AddOptions(QCommandLineParser& parser, std::initializer_list<ToolOption> options);

/**
 * The value of an option that takes a whole number above 0, or fallback when it is not given;
 * any other value ends the tool.
 */
int PositiveOption(const QCommandLineParser& parser, const QString& name, int fallback);

/** The one FOLDER argument of a tool that takes one; any other count ends the tool. */
QString FolderArgument(const QCommandLineParser& parser);

} // namespace zelm
