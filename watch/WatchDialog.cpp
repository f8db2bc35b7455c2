#include "watch/WatchDialog.h"

#include "watch/WatchEntryDialog.h"
#include "widgets/Handler.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace watch {

WatchDialog::WatchDialog(const QList<WatchEntry>& entries, QWidget* parent)
    : QDialog(parent), entries_(entries), list_(new QListWidget(this))
{
    setWindowTitle(tr("Watch Words"));
    list_->setObjectName(QStringLiteral("watchEntries"));
    list_->setAccessibleName(tr("Watch entries"));
    auto* add = new QPushButton(tr("&Add..."), this);
    edit_ = new QPushButton(tr("&Edit..."), this);
    remove_ = new QPushButton(tr("&Remove"), this);
    add->setObjectName(QStringLiteral("watchAdd"));
    edit_->setObjectName(QStringLiteral("watchEdit"));
    remove_->setObjectName(QStringLiteral("watchRemove"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(edit_);
    side->addWidget(remove_);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    widgets::ConnectHandler(add, &QPushButton::clicked, this, &WatchDialog::Add);
    widgets::ConnectHandler(edit_, &QPushButton::clicked, this, &WatchDialog::EditCurrent);
    widgets::ConnectHandler(remove_, &QPushButton::clicked, this, &WatchDialog::RemoveCurrent);
    widgets::ConnectHandler(list_, &QListWidget::itemActivated, this, &WatchDialog::EditCurrent);
    widgets::ConnectHandler(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        edit_->setEnabled(row >= 0);
        remove_->setEnabled(row >= 0);
    });
    widgets::ConnectHandler(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ShowEntries(entries_.isEmpty() ? -1 : 0);
}

// Plain entries read as their text alone; one with two traits reads like "storm   (whole words,
// log entries too)".
QString WatchDialog::Describe(const WatchEntry& entry)
{
    QStringList traits;
    if (entry.regularExpression)
        traits << tr("regular expression");
    if (entry.wholeWord)
        traits << tr("whole words");
    if (entry.logEntries)
        traits << tr("log entries too");
    return traits.isEmpty() ? entry.text : tr("%1   (%2)").arg(entry.text, traits.join(QStringLiteral(", ")));
}

// Clearing the widget loses the current row, so the caller names the row to select afterwards, or
// -1 for none.
void WatchDialog::ShowEntries(int current)
{
    list_->clear();
    for (const WatchEntry& entry : entries_)
        list_->addItem(Describe(entry));
    list_->setCurrentRow(current);
    // Set here as well as by the signal: with an empty list the row stays -1, no change is
    // signalled, and the buttons would otherwise start enabled.
    edit_->setEnabled(current >= 0);
    remove_->setEnabled(current >= 0);
}

void WatchDialog::Add()
{
    WatchEntryDialog dialog(WatchEntry{}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    entries_.append(dialog.Entry());
    // The new entry is the last one, and becomes the current row.
    ShowEntries(int(entries_.size()) - 1);
}

void WatchDialog::EditCurrent()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    WatchEntryDialog dialog(entries_[row], this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Replaced in place, so the entry keeps its position in the order.
    entries_[row] = dialog.Entry();
    ShowEntries(row);
}

void WatchDialog::RemoveCurrent()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    entries_.removeAt(row);
    // The entry that moves up into the gap is selected. Removing row 2 of three gives min(2, 1) =
    // 1, the new last row; removing the sole entry gives min(0, -1) = -1, no selection.
    ShowEntries(std::min(row, int(entries_.size()) - 1));
}

} // namespace watch
