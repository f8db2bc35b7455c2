#include "tests/recording/RecordingFiles.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

std::vector<RecordingFile> ReadRecordings(const QString& folder)
{
    std::vector<RecordingFile> files;
    // Sorting by name is sorting by time as long as the names begin with the UTC time, most
    // significant part first.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        const QByteArray text = file.readAll();
        RecordingFile read{name, std::uint64_t(text.size()), {}};
        // Every line ends with its line feed; a missing one would be half a line.
        const QList<QByteArray> lines = text.split('\n');
        if (!lines.isEmpty() && !lines.back().isEmpty())
            qFatal("%s ends inside a line", qPrintable(name));
        // The last piece is left out, being the empty one after the final line feed: "a\nb\n"
        // splits into "a", "b" and "", and gives two lines. An empty file splits into one empty
        // piece and gives none.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            read.lines.emplace_back(lines[i].constData(), std::size_t(lines[i].size()));
        files.push_back(std::move(read));
    }
    return files;
}

std::vector<std::string> RecordedDatagrams(const std::vector<RecordingFile>& files)
{
    std::vector<std::string> datagrams;
    for (const RecordingFile& file : files) {
        for (const std::string& line : file.lines) {
            if (feed::KindOfFeedLine(line) != feed::FeedLineKind::Datagram)
                continue;
            std::string error;
            const std::optional<std::string> bytes = feed::DecodeEscapes(line, error);
            if (!bytes)
                qFatal("a datagram line does not decode: %s", error.c_str());
            datagrams.push_back(*bytes);
        }
    }
    return datagrams;
}

QStringList RecordedNotes(const std::vector<RecordingFile>& files)
{
    QStringList notes;
    for (const RecordingFile& file : files) {
        for (const std::string& line : file.lines) {
            if (feed::KindOfFeedLine(line) == feed::FeedLineKind::Note)
                notes << QString::fromStdString(line.substr(3));
        }
    }
    return notes;
}

// Adds up the counts of all matching notes, so 12 in one file and 8 in the next give 20. An empty
// reason matches every such note.
std::uint64_t StatedNotKept(const std::vector<RecordingFile>& files, const QString& reason)
{
    static const QRegularExpression count(QStringLiteral("^(\\d+) datagrams? could not be kept: (.*)$"));
    std::uint64_t stated = 0;
    for (const QString& note : RecordedNotes(files)) {
        if (const QRegularExpressionMatch match = count.match(note);
            match.hasMatch() && match.captured(2).startsWith(reason))
            stated += match.captured(1).toULongLong();
    }
    return stated;
}
