#include "app/ListenDialog.h"

#include "cmdline/ListenAddress.h"
#include "widgets/Handler.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

ListenDialog::ListenDialog(const QString& bind, const QStringList& groups, QWidget* parent)
    : QDialog(parent), bind_(new QLineEdit(bind, this)), groups_(new QPlainTextEdit(this)),
      problem_(new QLabel(this))
{
    setWindowTitle(tr("Listen Address"));
    bind_->setObjectName(QStringLiteral("bindAddress"));
    bind_->setPlaceholderText(tr("every IPv4 address"));
    groups_->setObjectName(QStringLiteral("groups"));
    groups_->setPlainText(groups.join(u'\n'));
    groups_->setPlaceholderText(tr("239.1.2.3\nff15::1234%eth0"));
    groups_->setTabChangesFocus(true);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("Local &address:"), bind_);
    form->addRow(tr("Multicast &groups,\none a line:"), groups_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::accepted, this, &ListenDialog::accept);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, this, &ListenDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(tr("Applies from the next Start Listen."), this));
    column->addLayout(form);
    column->addWidget(problem_);
    column->addWidget(buttons);
}

QString ListenDialog::Bind() const
{
    return bind_->text().trimmed();
}

// Blank lines are skipped, so an empty box gives an empty list and not one empty group.
QStringList ListenDialog::Groups() const
{
    QStringList groups;
    for (const QString& line : groups_->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty())
            groups << line.trimmed();
    }
    return groups;
}

void ListenDialog::accept()
{
    QString problem = cmdline::ListenAddressProblem(Bind(), Groups());
    if (!problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        problem += u'.';
    }
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}

} // namespace app
