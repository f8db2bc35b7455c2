/*
 * Shows a notice and a line of counters side by side, each hidden until its first text, and keeps
 * the section itself visible only while one of them is. ShowNotice and ShowCounters both tell
 * assistive technology last, so that the new name is already in place when it is asked for.
 */
#include "app/StatusSection.h"

#include "app/NoticeLabel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace app {

namespace {

// Tells assistive technology that a label's text changed, as Qt does not for a plain label's name.
void Announce(QLabel* label)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

StatusSection::StatusSection(QWidget* parent)
    : QWidget(parent), notice_(new NoticeLabel(this)), counters_(new QLabel(this))
{
    setObjectName(QStringLiteral("statusSection"));
    notice_->setObjectName(QStringLiteral("notice"));
    counters_->setObjectName(QStringLiteral("counters"));
    counters_->setAccessibleDescription(tr("Datagrams received, their rate, and those the system dropped"));
    // Feed-independent texts, but plain all the same.
    counters_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The notice gives up room first; the counters keep theirs.
    row->addWidget(notice_, 1);
    row->addWidget(counters_);
    notice_->hide();
    counters_->hide();
    hide();
}

void StatusSection::ShowNotice(const QString& text)
{
    notice_->Show(text);
    notice_->setVisible(!text.isEmpty());
    // isVisibleTo asks whether a label would show if the section did; isVisible would be false for
    // both while the section or its window is hidden, and the section could not reappear.
    setVisible(notice_->isVisibleTo(this) || counters_->isVisibleTo(this));
    Announce(notice_);
}

QString StatusSection::Notice() const
{
    return notice_->text();
}

QString StatusSection::Counters() const
{
    return counters_->text();
}

void StatusSection::ShowCounters(std::uint64_t received, std::uint64_t perSecond, std::uint64_t dropped)
{
    const QLocale locale;
    const QString text =
        tr("Received %1 | %2/s | Dropped %3")
            .arg(locale.toString(qulonglong(received)), locale.toString(qulonglong(perSecond)),
                 locale.toString(qulonglong(dropped)));
    counters_->show();
    show();
    // Unchanged numbers are not announced again, so a quiet feed does not make a screen reader
    // repeat itself.
    if (text == counters_->text())
        return;
    counters_->setText(text);
    counters_->setAccessibleName(text);
    Announce(counters_);
}

} // namespace app
