#pragma once

#include "CliRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

// The arguments of strellx: global options, a command (one or two words)
// and the command's own options and arguments, each command with its own
// --help. Options may stand anywhere, before or after the command.
class CommandLine
{
public:
    struct Outcome
    {
        // Set when a command is to run; otherwise the program ends with
        // `exitCode` after printing `output` (standard output) and `error`
        // (standard error).
        std::optional<CliRequest> request;
        int exitCode = 0;
        QString output;
        QString error;
    };

    // `arguments` as QCoreApplication::arguments() gives them, program first.
    static Outcome parse(const QStringList &arguments);

    // The help of the program, and of one command ("upload", "preset save").
    static QString mainHelp();
    static QString commandHelp(const QString &command);
};
