#pragma once

// A result opened: its datagram whole, as the recording keeps it (escaped) and as the window showed it
// (the log's entry, the bulletin rewritten), with the datagrams that came before and after it, and
// the file and line it was read from.

#include "search/Neighbours.h"

#include <QDialog>

class QPlainTextEdit;

namespace searchui {

class DatagramDialog : public QDialog {
    Q_OBJECT

public:
    DatagramDialog(const QString& path, const search::Neighbourhood& neighbourhood,
                   QWidget* parent = nullptr);

    /// The text shown, for copies and tests.
    QString Text() const;

private:
    QPlainTextEdit* text_ = nullptr;
};

/// How the dialog words one neighbourhood.
QString DescribeNeighbourhood(const QString& path, const search::Neighbourhood& neighbourhood);

} // namespace searchui
