#pragma once

// Reads back what a recorder wrote: every file of its folder, oldest first, line by line.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

struct RecordingFile {
    QString name;
    std::uint64_t size = 0;
    std::vector<std::string> lines;
};

std::vector<RecordingFile> ReadRecordings(const QString& folder);

/// The datagrams of the recordings in order, decoded from their lines.
std::vector<std::string> RecordedDatagrams(const std::vector<RecordingFile>& files);

/// The note lines of the recordings, in order, without their "\# ".
QStringList RecordedNotes(const std::vector<RecordingFile>& files);
/// How many datagrams the recordings' notes say could not be kept for a reason that starts with `reason`.
std::uint64_t StatedNotKept(const std::vector<RecordingFile>& files, const QString& reason);
