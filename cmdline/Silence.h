#pragma once

// How long a feed may be silent before it is told, as the window's alert and the recorder's note take it.

#include "cmdline/ListenOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <chrono>
#include <optional>

namespace cmdline {

/// The longest silence that is told: a day, as long a silence as the notes' wording is meant for.
inline constexpr int MaxSilenceSeconds = 24 * 3600;

/// Seconds from 0 (never told) to MaxSilenceSeconds; nothing for any other text.
std::optional<std::chrono::seconds> ParseSilence(const QString& text);
/// The value of `option` (the program's own --silence, with its own help), when given.
std::optional<EarlyExit> ReadSilence(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     std::optional<std::chrono::seconds>& silence);

} // namespace cmdline
