#pragma once

// The hits of one search as a table that grows while the search runs: time, sender, kind and the
// matching text on one line, with where the match lies for the view to mark it.

#include "exporter/PcapngExport.h"
#include "search/Hit.h"
#include "search/RecordingFiles.h"

#include <QAbstractTableModel>

#include <deque>
#include <vector>

namespace searchui {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TimeColumn, SenderColumn, KindColumn, TextColumn, ColumnCount };
    /// The match in the text column's display text, as a QPoint(start, length).
    static constexpr int MatchRole = Qt::UserRole + 1;

    explicit ResultModel(QObject* parent = nullptr);

    /// Empties the table for a search of `files`.
    void Reset(std::vector<search::RecordingFile> files);
    void Append(std::vector<search::Hit> hits);

    const search::Hit& HitAt(int row) const { return hits_[std::size_t(row)]; }
    const search::RecordingFile& FileOf(const search::Hit& hit) const { return files_[hit.file]; }

    /// The datagrams of `rows`, by recording, for an export.
    std::vector<exporter::SourceRecording> Recordings(const std::vector<int>& rows) const;

    /// One row as a line of text: its columns between tabs.
    QString RowText(int row) const;
    /// Every row as CSV: a header, then one record a row, fields quoted where they need it.
    QString Csv() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Cell(int row, int column) const;

    std::vector<search::RecordingFile> files_;
    // A deque: growing never moves the rows already there.
    std::deque<search::Hit> hits_;
};

/// "Log", "Bulletin", "Raw".
QString KindText(search::Kind kind);

} // namespace searchui
