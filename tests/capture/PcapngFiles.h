#pragma once

// Captures written by the pcapng writer for the tests to read back: what goes in, and the file.

#include "capture/PcapngWriter.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

/// One datagram to write.
struct Datagram {
    int interface = 0;
    qint64 utcMicros = 0;
    QString sender;
    QByteArray payload;
    QStringList comments;
    std::optional<quint64> drops;
};
Q_DECLARE_METATYPE(Datagram)
Q_DECLARE_METATYPE(QList<Datagram>)

/// 2026-12-15T16:00:01.123456Z.
constexpr qint64 kFirstArrival = 1797350401123456;

inline capture::Endpoint EndpointOf(const QString& text)
{
    const std::optional<capture::Endpoint> endpoint = capture::ParseEndpoint(text.toStdString());
    if (!endpoint)
        qFatal("not an endpoint in the test's table: %s", qPrintable(text));
    return *endpoint;
}

/// Writes a capture of `datagrams` received on `interfaces` to `path`; false when a write failed or the
/// writer refused a datagram.
inline bool WriteCapture(const QString& path, const QStringList& interfaces, const QList<Datagram>& datagrams)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    capture::PcapngWriter writer(out);
    for (const QString& listened : interfaces)
        writer.AddInterface(EndpointOf(listened));
    for (const Datagram& datagram : datagrams) {
        std::vector<std::string> comments;
        for (const QString& comment : datagram.comments)
            comments.push_back(comment.toStdString());
        const std::string payload = datagram.payload.toStdString();
        if (writer.AddPacket(datagram.interface, datagram.utcMicros, EndpointOf(datagram.sender), payload,
                             comments, datagram.drops) != capture::PcapngWriter::Result::Written)
            return false;
    }
    out.close();
    return bool(out);
}

/// Bytes a capture must carry through unchanged: none, every byte value, NUL and 0xFF, the largest.
inline QByteArrayList AwkwardPayloads()
{
    QByteArray every(1024, '\0');
    for (qsizetype i = 0; i < every.size(); ++i)
        every[i] = char(255 - i % 256);
    QByteArray largest(65507, '\0');
    for (qsizetype i = 0; i < largest.size(); ++i)
        largest[i] = char((i * 31 + i / 509) & 0xFF);
    return {"", every, QByteArray("\0\xFF\0\xFF\0", 5), largest, "/M80 Markets /Q04 rise"};
}
