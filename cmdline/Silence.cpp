#include "cmdline/Silence.h"

namespace cmdline {

std::optional<std::chrono::seconds> ParseSilence(const QString& text)
{
    bool ok = false;
    const uint seconds = text.toUInt(&ok);
    if (!ok || seconds > uint(MaxSilenceSeconds))
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::optional<EarlyExit> ReadSilence(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     std::optional<std::chrono::seconds>& silence)
{
    if (!parser.isSet(option))
        return std::nullopt;
    silence = ParseSilence(parser.value(option));
    if (!silence)
        return Refuse(QStringLiteral("'%1' is no number of seconds (0 to %2)")
                          .arg(parser.value(option))
                          .arg(MaxSilenceSeconds));
    return std::nullopt;
}

} // namespace cmdline
