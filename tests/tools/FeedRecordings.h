#pragma once

// Recordings as the monitor writes them, for the sender's tests to read and send.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "tests/tools/FeedBytes.h"

#include <QByteArrayList>
#include <QList>

#include <cstdint>
#include <string>
#include <string_view>

/// 2026-12-15T16:00:01.123456Z: the first arrival of the tests' recordings.
constexpr qint64 kFirstArrival = 1797350401123456;

/// A note, then each datagram after its arrival line, `arrivals[i]` being the i-th datagram's.
inline std::string RecordingText(const QByteArrayList& datagrams, const QList<qint64>& arrivals,
                                 std::string_view sender)
{
    std::string text = feed::NoteLine("dravik-demo recording") + '\n';
    for (qsizetype i = 0; i < datagrams.size(); ++i)
        text += feed::ArrivalLine({arrivals[i], std::string(sender)}) + '\n' +
                feed::EncodeEscapes(AsView(datagrams[i])) + '\n';
    return text;
}
