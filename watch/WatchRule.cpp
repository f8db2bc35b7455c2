#include "watch/WatchRule.h"

#include "feed/WholeWords.h"
#include "widgets/FeedText.h"

#include <QCoreApplication>

#include <utility>

namespace watch {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("watch::WatchRule", text);
}

// The characters of the word bytes, as a class: the bounds are tried inside the expression, so that
// it can still take another way through the pattern when one way ends inside a word.
QString WordCharacters()
{
    QString characters;
    for (int byte = 0; byte < 256; ++byte) {
        if (feed::IsWordByte(static_cast<unsigned char>(byte)))
            characters += QStringLiteral("\\x{%1}").arg(
                widgets::DecodeWindows1252Byte(static_cast<unsigned char>(byte)).unicode(), 0, 16);
    }
    return QLatin1Char('[') + characters + QLatin1Char(']');
}

QString Pattern(const WatchEntry& entry)
{
    QString pattern = entry.regularExpression ? entry.text : QRegularExpression::escape(entry.text);
    if (entry.wholeWord) {
        const QString word = WordCharacters();
        pattern = QStringLiteral("(?<!%2)(?:%1)(?!%2)").arg(pattern, word);
    }
    return pattern;
}

QRegularExpression::PatternOptions Options(const WatchEntry& entry)
{
    // An operator's \w counts every letter and digit, not only ASCII ones: feed text is Windows-1252.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!entry.regularExpression)
        options |= QRegularExpression::CaseInsensitiveOption;
    return options;
}

} // namespace

WatchRule::WatchRule(WatchEntry entry, QRegularExpression expression)
    : entry_(std::move(entry)), expression_(std::move(expression))
{
}

std::optional<WatchRule> WatchRule::Make(const WatchEntry& entry, QString* error)
{
    auto refuse = [error](const QString& why) -> std::optional<WatchRule> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (entry.text.isEmpty())
        return refuse(Tr("An entry needs some text to watch for."));
    if (entry.regularExpression) {
        // The operator's own pattern, so that the position refers to what they typed.
        const QRegularExpression own(entry.text);
        if (!own.isValid())
            return refuse(Tr("%1 at position %2.").arg(own.errorString()).arg(own.patternErrorOffset()));
    }
    QRegularExpression expression(Pattern(entry), Options(entry));
    // Catches what fails only with the wrapping or the options added. No position is given, as it
    // would count the 12 characters that the whole-word form puts in front.
    if (!expression.isValid())
        return refuse(Tr("%1.").arg(expression.errorString()));
    // A pattern that matches nothing at all would match every text.
    if (expression.match(QString()).hasMatch())
        return refuse(Tr("The expression matches empty text, so it would match everything."));
    // Compiles ahead of the first match, as a rule is used on many texts.
    expression.optimize();
    return WatchRule(entry, std::move(expression));
}

bool WatchRule::Matches(QStringView text) const
{
    return expression_.match(text).hasMatch();
}

QList<MatchSpan> WatchRule::Spans(QStringView text) const
{
    QList<MatchSpan> spans;
    QRegularExpressionMatchIterator it = expression_.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // An expression such as \b passes the empty-text check in Make, yet finds empty matches in
        // "ab". These are dropped, so Spans can be empty where Matches is true.
        if (match.capturedLength() > 0)
            spans.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return spans;
}

QString EntryError(const WatchEntry& entry)
{
    QString error;
    // Make leaves the error untouched on success, so empty means the entry is good.
    WatchRule::Make(entry, &error);
    return error;
}

} // namespace watch
