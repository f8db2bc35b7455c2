/*
 * Reads and writes the list of watch entries as a QSettings array, one index per entry with a key
 * for each field. Reading checks entries with EntryError, while writing stores them as given.
 */
#include "watch/WatchSettings.h"

#include <QSettings>

namespace watch {

namespace {

// These names are the stored format: changing one makes entries already saved under it unreadable.
const QString kArray = QStringLiteral("watch");
const QString kText = QStringLiteral("text");
const QString kRegularExpression = QStringLiteral("regularExpression");
const QString kWholeWord = QStringLiteral("wholeWord");
const QString kLogEntries = QStringLiteral("logEntries");

} // namespace

QList<WatchEntry> ReadWatchEntries(QSettings& file)
{
    QList<WatchEntry> entries;
    // The size is 0 when the array does not exist, which gives an empty list.
    const int size = file.beginReadArray(kArray);
    for (int i = 0; i < size; ++i) {
        file.setArrayIndex(i);
        WatchEntry entry{file.value(kText).toString(), file.value(kRegularExpression).toBool(),
                         file.value(kWholeWord).toBool(), file.value(kLogEntries).toBool()};
        // An entry whose text key is missing reads as empty text and is dropped here too.
        if (EntryError(entry).isEmpty())
            entries.append(entry);
    }
    file.endArray();
    return entries;
}

void WriteWatchEntries(QSettings& file, const QList<WatchEntry>& entries)
{
    // Writing a shorter array leaves the old higher indexes behind: going from five entries to two
    // would keep the last three in the file.
    file.remove(kArray);
    file.beginWriteArray(kArray, int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        file.setArrayIndex(i);
        file.setValue(kText, entries[i].text);
        file.setValue(kRegularExpression, entries[i].regularExpression);
        file.setValue(kWholeWord, entries[i].wholeWord);
        file.setValue(kLogEntries, entries[i].logEntries);
    }
    file.endArray();
    // Writes to storage now rather than at some later time.
    file.sync();
}

} // namespace watch
