#include "app/SilenceDialog.h"

#include "cmdline/Silence.h"

#include "widgets/Handler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// What the spin box offers while no alert is set.
constexpr int kOfferedSeconds = 60;

} // namespace

SilenceDialog::SilenceDialog(std::chrono::seconds after, QWidget* parent)
    : QDialog(parent), on_(new QCheckBox(tr("&Alert when no datagram has come for"), this)),
      seconds_(new QSpinBox(this))
{
    setWindowTitle(tr("Silence Alert"));
    on_->setObjectName(QStringLiteral("silenceOn"));
    on_->setChecked(after.count() > 0);
    seconds_->setObjectName(QStringLiteral("silenceSeconds"));
    seconds_->setRange(1, cmdline::MaxSilenceSeconds);
    seconds_->setSuffix(tr(" s"));
    seconds_->setValue(after.count() > 0
                           ? int(std::min<std::int64_t>(after.count(), cmdline::MaxSilenceSeconds))
                           : kOfferedSeconds);
    seconds_->setEnabled(on_->isChecked());
    seconds_->setAccessibleName(tr("Seconds without a datagram"));
    widgets::ConnectHandler(on_, &QCheckBox::toggled, seconds_, &QSpinBox::setEnabled, this);

    auto* row = new QHBoxLayout;
    row->addWidget(on_);
    row->addWidget(seconds_);
    auto* explanation = new QLabel(tr("While listening or following: the status bar, a desktop notification "
                                      "and a screen reader are told, and again when the feed comes back."),
                                   this);
    explanation->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::accepted, this, &SilenceDialog::accept);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, this, &SilenceDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(explanation);
    column->addWidget(buttons);
}

std::chrono::seconds SilenceDialog::AlertAfter() const
{
    return std::chrono::seconds(on_->isChecked() ? seconds_->value() : 0);
}

} // namespace app
