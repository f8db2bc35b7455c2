// Which recordings a search reads for a time range: every file whose arrivals can fall inside it, when a
// window and a recorder write into the folder at once and their files interleave, and when a copy set
// the files' write times back.

#include "search/RecordingFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>

namespace {

/// 2026-12-15T10:00:00Z.
constexpr std::int64_t kTen = 1'797'328'800'000'000;
constexpr std::int64_t kMinute = 60'000'000;

struct PlantedFile {
    const char* label;
    const char* name; ///< named for its first arrival, minutes after 10:00
    int writtenLast;  ///< minutes after 10:00
};

// Writer A began at 10:00 and rotated at 10:50; writer B began at 10:20 and rotated at 10:40 and at 11:10.
// A2 is still being written.
constexpr PlantedFile kTwoWriters[] = {
    {"A1", "2026-12-15T10-00-00.000000Z.feed", 50}, {"B1", "2026-12-15T10-20-00.000000Z.feed", 40},
    {"B2", "2026-12-15T10-40-00.000000Z.feed", 70}, {"A2", "2026-12-15T10-50-00.000000Z.feed", 120},
    {"B3", "2026-12-15T11-10-00.000000Z.feed", 90},
};
// One writer's files, every write time set back to years before.
constexpr PlantedFile kTimesLost[] = {
    {"C1", "2026-12-15T10-00-00.000000Z.feed", -10'000'000},
    {"C2", "2026-12-15T10-30-00.000000Z.feed", -10'000'000},
    {"C3", "2026-12-15T11-00-00.000000Z.feed", -10'000'000},
};

bool Plant(const QString& folder, const PlantedFile& planted)
{
    const std::filesystem::path path = std::filesystem::path(folder.toStdString()) / planted.name;
    std::ofstream(path) << "\\# a recording\n";
    const std::chrono::sys_time<std::chrono::microseconds> written{
        std::chrono::microseconds(kTen + planted.writtenLast * kMinute)};
    std::error_code error;
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(written), error);
    return !error;
}

} // namespace

class RecordingFilesTest : public QObject {
    Q_OBJECT

private slots:
    void filesInRange_data();
    void filesInRange();
};

void RecordingFilesTest::filesInRange_data()
{
    QTest::addColumn<bool>("twoWriters");
    // Minutes after 10:00; -1: open.
    QTest::addColumn<int>("since");
    QTest::addColumn<int>("until");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every file") << true << -1 << -1 << QStringList{"A1", "B1", "B2", "A2", "B3"};
    QTest::newRow("until the second writer began") << true << -1 << 20 << QStringList{"A1"};
    QTest::newRow("inside a file that another's files follow") << true << 30 << 35 << QStringList{"A1", "B1"};
    QTest::newRow("across both writers' rotations") << true << 45 << 60 << QStringList{"A1", "B2", "A2"};
    QTest::newRow("since both writers' last rotation") << true << 80 << -1 << QStringList{"A2", "B3"};
    QTest::newRow("after the one writer ended") << true << 100 << -1 << QStringList{"A2"};
    QTest::newRow("times lost: the next file bounds one") << false << 40 << -1 << QStringList{"C2", "C3"};
    QTest::newRow("times lost: inside the first file") << false << 10 << 20 << QStringList{"C1"};
}

void RecordingFilesTest::filesInRange()
{
    QFETCH(bool, twoWriters);
    QFETCH(int, since);
    QFETCH(int, until);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    QStringList labels;
    std::map<std::string, QString> labelOf;
    for (const PlantedFile& planted :
         twoWriters ? std::span<const PlantedFile>(kTwoWriters) : std::span<const PlantedFile>(kTimesLost)) {
        QVERIFY(Plant(folder.path(), planted));
        labelOf[planted.name] = planted.label;
    }
    const auto at = [](int minutes) {
        return minutes < 0 ? std::nullopt : std::optional<std::int64_t>(kTen + minutes * kMinute);
    };
    for (const search::RecordingFile& file :
         search::FilesInRange(search::ListRecordings(folder.path().toStdString()), at(since), at(until)))
        labels << labelOf[file.name];
    QCOMPARE(labels, expected);
}

QTEST_GUILESS_MAIN(RecordingFilesTest)
#include "tst_recording_files.moc"
