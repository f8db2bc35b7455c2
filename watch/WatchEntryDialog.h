#pragma once

// One watch entry, to add or change: the text, whether it is a regular expression, whole words only,
// and whether log entries are watched as well. An entry that cannot be watched for says why below the
// text, and OK waits until it can.

#include "watch/WatchRule.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace watch {

class WatchEntryDialog : public QDialog {
    Q_OBJECT

public:
    explicit WatchEntryDialog(const WatchEntry& entry, QWidget* parent = nullptr);

    WatchEntry Entry() const;

private:
    void Check();

    QLineEdit* text_;
    QCheckBox* regularExpression_;
    QCheckBox* wholeWord_;
    QCheckBox* logEntries_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
};

} // namespace watch
