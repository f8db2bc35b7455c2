#pragma once

// One table of recordings for every reader of them: the feed reader read whole or from a line, its
// parser given lines one at a time, the search's scan and a hit's neighbours each take it, so they cannot
// come to disagree. Notes, arrival lines, CR LF ends, damaged lines of every kind, lines too long and a
// torn last line; every datagram holds kRecordingMark, and so do some lines that are no datagram.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"

#include <QByteArray>
#include <QTest>

#include <string>
#include <string_view>

/// A backslash, so that a query of it alone has no piece the file holds as it stands.
inline constexpr std::string_view kRecordingMark = "mark\\";

namespace recording_cases {

inline constexpr std::int64_t kStart = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z

inline std::string Arrival(int second, const char* end = "\n")
{
    return feed::ArrivalLine({kStart + second * 1'000'000LL, "10.0.0." + std::to_string(second) + ":4000"}) +
           end;
}

inline std::string Marked(const std::string& text, const char* end = "\n")
{
    return feed::EncodeEscapes(std::string(kRecordingMark) + " " + text) + end;
}

} // namespace recording_cases

/// Rows of one QByteArray column, "file", which the caller adds.
inline void AddRecordingRows()
{
    using namespace recording_cases;
    const std::string mark = feed::EncodeEscapes(std::string(kRecordingMark));

    std::string mixed = feed::NoteLine("recording begins, " + std::string(kRecordingMark)) + "\n";
    mixed += Arrival(1) + Marked("plain");
    mixed += Arrival(2) + Marked("caf\xE9 \x80 line\r\nbreaks\tand \\ escapes");
    mixed += Arrival(3, "\r\n") + Marked("CR LF ends", "\r\n");
    mixed += Arrival(4) + feed::NoteLine("a note between") + "\n" + Marked("after a note");
    mixed += Arrival(5) + mark + " bad \\q escape\n" + Marked("after a damaged line");
    mixed += Arrival(6) + mark + " raw byte \xE9 unescaped\n";
    mixed += Arrival(7) + mark + " control byte \x01\n";
    mixed += "\\@ no time at all " + mark + "\n" + Marked("after a malformed arrival");
    mixed += Arrival(8) + Arrival(9) + Marked("after two arrivals");
    mixed += Marked("with no arrival line");
    mixed += Arrival(10) + "\n";
    mixed += feed::ArrivalLine({kStart + 11'000'000, mark + ":4000"}) + "\n" +
             Marked("after an arrival that holds the mark");
    mixed +=
        Arrival(12) + Marked("two CRs: one is the line end's, one a byte no recording holds", "") + "\r\r\n";
    mixed += Arrival(13) + Marked("torn without its line end", "");
    QTest::newRow("every kind of line") << QByteArray::fromStdString(mixed);

    // A short datagram between long lines, so that a few of the longest lines' reach finds each neighbour.
    std::string longest = feed::NoteLine("recording begins") + "\n";
    longest += Arrival(1) + Marked(std::string(65'500, '\x80'));
    longest += Arrival(2) + Marked("short");
    // As long as the reader takes a line, and one byte longer.
    const std::size_t max = feed::FeedReader::kMaxLine;
    longest += Arrival(3) + mark + std::string(max - mark.size(), 'x') + "\n";
    longest += Arrival(4) + Marked("short");
    longest += Arrival(5) + mark + std::string(max + 1 - mark.size(), 'x') + "\n";
    longest += Marked("after a line too long");
    longest += Arrival(6) + Marked("short");
    longest += Arrival(7) + mark + std::string(std::size_t(300) << 10, 'y') + "\n";
    longest += Marked("after a line longer than a read");
    longest += Arrival(8) + Marked("short");
    // Notes long enough that the reads part an arrival line from its datagram.
    longest += Arrival(9) + feed::NoteLine(std::string(std::size_t(250) << 10, 'n')) + "\n" +
               Marked("after an arrival and a long note");
    longest += Arrival(10) + Marked("short");
    longest += Arrival(11) + feed::NoteLine(std::string(std::size_t(200) << 10, 'n')) + "\n" +
               feed::NoteLine(std::string(std::size_t(200) << 10, 'n')) + "\n" +
               Marked("after an arrival and two long notes");
    longest += Arrival(12) + Marked("short");
    QTest::newRow("the longest lines") << QByteArray::fromStdString(longest);

    std::string cut = feed::NoteLine("recording begins") + "\n";
    for (int i = 0; i < 3; ++i)
        cut += Arrival(i) + Marked("datagram " + std::to_string(i));
    QTest::newRow("ending at a line end") << QByteArray::fromStdString(cut);
    QTest::newRow("cut in an arrival line") << QByteArray::fromStdString(cut + Arrival(3).substr(0, 12));
}
