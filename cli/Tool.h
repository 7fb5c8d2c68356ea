#pragma once

#include <QString>

class QCommandLineParser;

namespace zelm {

/** Ends a command-line tool with one line "TOOL: message" on standard error. */
[[noreturn]] void Fail(const QString& message, int status = 2);

/**
 * Parses the tool's arguments: --help and --version answer and end the program, an argument
 * the parser does not know ends it through Fail. The application name names the tool.
 */
void ParseArguments(QCommandLineParser& parser);

} // namespace zelm
