#pragma once

// A result opened: its datagram whole, as the recording keeps it (escaped) and as the window showed it
// (the log's entry, the bulletin rewritten), with the datagrams that came before and after it, and
// the file and line it was read from. The dialog reads them on a thread of its own and says so until
// they are there; closing it waits for that read.

#include "search/Neighbours.h"

#include <QDialog>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QPlainTextEdit;

namespace searchui {

class DatagramDialog : public QDialog {
    Q_OBJECT

public:
    /// Reads what the dialog shows; called once, on the dialog's own thread.
    using Reader = std::function<search::Neighbourhood()>;

    DatagramDialog(const QString& path, Reader read, QWidget* parent = nullptr);
    ~DatagramDialog() override;

    /// The text shown, for copies and tests.
    QString Text() const;
    /// Still reading: the text says so.
    bool Reading() const { return reading_; }

signals:
    /// What was read is shown.
    void filled();

private:
    void Fill();

    const QString path_;
    QPlainTextEdit* text_ = nullptr;
    bool reading_ = true;

    // Handed from the reading thread to the dialog's.
    std::mutex mutex_;
    std::optional<search::Neighbourhood> read_;
    std::string failure_;
    std::thread reader_;
};

/// How the dialog words one neighbourhood.
QString DescribeNeighbourhood(const QString& path, const search::Neighbourhood& neighbourhood);

} // namespace searchui
