#pragma once

// The options that the window and the recorder take alike, declared once: --help, --version, --port,
// --bind, --group and --record-cap, with their values' rules and the refusals of bad ones. Each program
// adds them to its own parser, in its own order beside its own options, and says what its port is for.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace cmdline {

/// The run ends before it starts: what to print, and the exit code (0: to standard output, else to
/// standard error).
struct EarlyExit {
    int code = 0;
    QString text;
};

/// A bad argument: "PROGRAM: REASON (see PROGRAM --help)" in one line, exit code 2.
EarlyExit Refuse(QString reason);

struct ListenOptions {
    /// `portHelp` says what the program does with the port.
    explicit ListenOptions(const QString& portHelp);

    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption port;
    QCommandLineOption bind;
    QCommandLineOption group;
    QCommandLineOption recordCap;
};

/// Parses `arguments` (without the program's name) with `parser`, which holds `options`; answers --help
/// and --version, and refuses what the parser cannot read and any positional argument.
std::optional<EarlyExit> ParseArguments(QCommandLineParser& parser, const ListenOptions& options,
                                        const QStringList& arguments);

/// --bind and --group, checked together: one socket hears one family.
std::optional<EarlyExit> ReadListenAddress(const QCommandLineParser& parser, const ListenOptions& options,
                                           std::optional<QString>& bind, std::optional<QStringList>& groups);
/// --record-cap, when given.
std::optional<EarlyExit> ReadRecordingCap(const QCommandLineParser& parser, const ListenOptions& options,
                                          std::optional<std::uint64_t>& cap);

} // namespace cmdline
