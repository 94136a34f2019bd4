#pragma once

#include <QString>
#include <QStringList>

struct Context;

// kesta-cli's command line: reads the arguments, refuses what does not belong
// to the chosen command, and hands it over.
namespace Cli {

// `arguments` starts with the program's name, as QCoreApplication gives them.
// Returns the exit status (ExitCode).
int run(const QStringList &arguments, Context &context);

// What --help prints: the commands, the options and the exit statuses.
QString helpText();

} // namespace Cli
