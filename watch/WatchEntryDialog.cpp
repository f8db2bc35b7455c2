#include "watch/WatchEntryDialog.h"

#include "widgets/Handler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace watch {

WatchEntryDialog::WatchEntryDialog(const WatchEntry& entry, QWidget* parent)
    : QDialog(parent), text_(new QLineEdit(entry.text, this)),
      regularExpression_(new QCheckBox(tr("&Regular expression"), this)),
      wholeWord_(new QCheckBox(tr("&Whole words only"), this)),
      logEntries_(new QCheckBox(tr("Also &log entries"), this)), problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Watch Entry"));
    text_->setObjectName(QStringLiteral("watchText"));
    regularExpression_->setObjectName(QStringLiteral("watchRegularExpression"));
    wholeWord_->setObjectName(QStringLiteral("watchWholeWord"));
    logEntries_->setObjectName(QStringLiteral("watchLogEntries"));
    problem_->setObjectName(QStringLiteral("watchProblem"));
    regularExpression_->setChecked(entry.regularExpression);
    wholeWord_->setChecked(entry.wholeWord);
    logEntries_->setChecked(entry.logEntries);
    regularExpression_->setToolTip(tr("A Perl-style regular expression, as written; (?i) ignores case. "
                                      "Words and phrases ignore case."));
    logEntries_->setToolTip(tr("Watch the traffic log's entries as well as the bulletins"));
    // The pattern is the operator's own, and Qt's error text names it as typed.
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* label = new QLabel(tr("&Watch for:"), this);
    label->setBuddy(text_);
    form->addRow(label, text_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(regularExpression_);
    layout->addWidget(wholeWord_);
    layout->addWidget(logEntries_);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);

    widgets::ConnectHandler(text_, &QLineEdit::textChanged, this, &WatchEntryDialog::Check);
    widgets::ConnectHandler(regularExpression_, &QCheckBox::toggled, this, &WatchEntryDialog::Check);
    widgets::ConnectHandler(wholeWord_, &QCheckBox::toggled, this, &WatchEntryDialog::Check);
    widgets::ConnectHandler(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    widgets::ConnectHandler(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Check();
}

WatchEntry WatchEntryDialog::Entry() const
{
    // The values follow the order in which WatchEntry declares its fields; three of them are bool,
    // so a swap would still compile.
    return {text_->text(), regularExpression_->isChecked(), wholeWord_->isChecked(),
            logEntries_->isChecked()};
}

void WatchEntryDialog::Check()
{
    // An empty field is not reported as a mistake, as nothing has been typed yet, but OK stays off
    // for it below.
    const QString problem = text_->text().isEmpty() ? QString() : EntryError(Entry());
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    // Ties the problem to the text field, so that a screen reader can give it there.
    text_->setAccessibleDescription(problem);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!text_->text().isEmpty() && problem.isEmpty());
}

} // namespace watch
