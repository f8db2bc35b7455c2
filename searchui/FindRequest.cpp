/*
 * Turns what was typed into the values a search query holds, and times back into text. TextProblem
 * is the check to make before ToQuery, which encodes the text without reporting a character that
 * is lost. Times are kept in microseconds since 1970 while Qt counts milliseconds, hence the
 * factors of 1000.
 */
#include "searchui/FindRequest.h"

#include "widgets/FeedText.h"

#include <QDateTime>
#include <QStringList>

namespace searchui {

QString TextProblem(const QString& text)
{
    const std::string bytes = widgets::EncodeWindows1252(text);
    // A character Windows-1252 lacks does not survive the way there and back; the first one that
    // differs is named.
    const QString back = widgets::DecodeWindows1252(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (back[i] != text[i])
            return QStringLiteral("'%1' is not a character the feed can send (it sends Windows-1252)")
                .arg(text[i]);
    }
    return {};
}

search::Query ToQuery(const FindRequest& request)
{
    search::Query query;
    query.text = widgets::EncodeWindows1252(request.text);
    query.matchCase = request.matchCase;
    query.wholeWord = request.wholeWord;
    query.kinds = request.kinds;
    query.sinceUtc = request.sinceUtc;
    query.untilUtc = request.untilUtc;
    return query;
}

std::optional<std::int64_t> ParseLocalTime(const QString& typed)
{
    QString text = typed.trimmed();
    text.replace(u'T', u' ');
    static const QStringList dateTimes = {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
                                          QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                          QStringLiteral("yyyy-MM-dd HH:mm")};
    // The whole text must fit a format: "2026-12-15T16:00", its T now a space, fails the first two
    // and fits the third.
    for (const QString& format : dateTimes) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time.toMSecsSinceEpoch() * 1000;
    }
    // startOfDay gives the day's first moment, even where a clock change skips midnight.
    if (const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); date.isValid())
        return date.startOfDay().toMSecsSinceEpoch() * 1000;
    static const QStringList times = {QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm:ss"),
                                      QStringLiteral("HH:mm")};
    for (const QString& format : times) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return QDateTime(QDate::currentDate(), time).toMSecsSinceEpoch() * 1000;
    }
    return std::nullopt;
}

QString LocalDateTimeText(std::int64_t utcMicros)
{
    // Rounds down before 1970 too, where plain division would round towards zero: -1 gives -(1000
    // / 1000) = -1 ms, and -1500 gives -(2499 / 1000) = -2 ms.
    const std::int64_t millis = utcMicros >= 0 ? utcMicros / 1000 : -((-utcMicros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace searchui
