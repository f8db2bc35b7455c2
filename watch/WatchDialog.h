#pragma once

// The operator's watch entries: a list to add to, change and remove from.

#include "watch/WatchRule.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace watch {

class WatchDialog : public QDialog {
    Q_OBJECT

public:
    explicit WatchDialog(const QList<WatchEntry>& entries, QWidget* parent = nullptr);

    QList<WatchEntry> Entries() const { return entries_; }

    /// How an entry reads in the list.
    static QString Describe(const WatchEntry& entry);

private:
    void Add();
    void EditCurrent();
    void RemoveCurrent();
    void ShowEntries(int current);

    QList<WatchEntry> entries_;
    QListWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
};

} // namespace watch
