#include "searchui/ResultModel.h"

#include "searchui/FindRequest.h"
#include "widgets/FeedText.h"

#include <QPoint>

#include <algorithm>
#include <map>

namespace searchui {

namespace {

const QChar kEllipsis(0x2026);

// A field with a comma, quote or line break is quoted. Quotes inside are doubled before the outer
// ones are added: a "b", c becomes "a ""b"", c".
QString CsvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QString KindText(search::Kind kind)
{
    switch (kind) {
    case search::Kind::Log:
        return QObject::tr("Log");
    case search::Kind::Bulletin:
        return QObject::tr("Bulletin");
    case search::Kind::Raw:
        return QObject::tr("Raw");
    }
    return {};
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::Reset(std::vector<search::RecordingFile> files)
{
    beginResetModel();
    files_ = std::move(files);
    hits_ = {};
    endResetModel();
}

void ResultModel::Append(std::vector<search::Hit> hits)
{
    // An empty batch announces nothing, as beginInsertRows needs a last row that is not before the
    // first.
    if (hits.empty())
        return;
    // The range is inclusive: with 500 rows held, 500 more are announced as 500 to 999.
    beginInsertRows({}, int(hits_.size()), int(hits_.size() + hits.size()) - 1);
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    endInsertRows();
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(hits_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ResultModel::Cell(int row, int column) const
{
    const search::Hit& hit = hits_[std::size_t(row)];
    switch (column) {
    case TimeColumn:
        return hit.utcMicros ? LocalDateTimeText(*hit.utcMicros) : QString();
    case SenderColumn:
        return QString::fromStdString(hit.sender);
    case KindColumn:
        return KindText(hit.kind);
    case TextColumn:
        // One line, control characters as the views show them.
        return (hit.cutBefore ? QString(kEllipsis) : QString()) + widgets::ForSingleLineView(hit.text) +
               (hit.cutAfter ? QString(kEllipsis) : QString());
    default:
        return {};
    }
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The tooltip lets the text be read where the column is too narrow for it.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == TextColumn))
        return Cell(index.row(), index.column());
    if (role == MatchRole && index.column() == TextColumn) {
        const search::Hit& hit = hits_[std::size_t(index.row())];
        // The ellipsis put in front of a cut text moves the match by one: `matchAt` 80 becomes 81.
        return QPoint(int(hit.matchAt) + (hit.cutBefore ? 1 : 0), int(hit.matchLength));
    }
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Arrival");
    case SenderColumn:
        return tr("Sender");
    case KindColumn:
        return tr("Kind");
    case TextColumn:
        return tr("Text");
    default:
        return {};
    }
}

std::vector<exporter::SourceRecording> ResultModel::Recordings(const std::vector<int>& rows) const
{
    std::map<std::size_t, std::vector<std::uint64_t>> lines;
    for (const int row : rows) {
        const search::Hit& hit = HitAt(row);
        lines[hit.file].push_back(hit.line);
    }
    std::vector<exporter::SourceRecording> recordings;
    for (auto& [file, chosen] : lines) {
        // A datagram that matched as more than one kind of text is one datagram.
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        const search::RecordingFile& listed = files_[file];
        recordings.push_back({listed.path, listed.startUtc.value_or(0), listed.size, std::move(chosen)});
    }
    return recordings;
}

QString ResultModel::RowText(int row) const
{
    QStringList cells;
    for (int column = 0; column < ColumnCount; ++column)
        cells << Cell(row, column);
    return cells.join(u'\t');
}

QString ResultModel::Csv() const
{
    // These names are fixed, while headerData translates its own.
    QString csv = QStringLiteral("Arrival,Sender,Kind,Text\n");
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column)
            cells << CsvField(Cell(row, column));
        csv += cells.join(u',') + u'\n';
    }
    return csv;
}

} // namespace searchui
