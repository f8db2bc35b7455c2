#include "app/StatusSection.h"

#include "app/NoticeLabel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <initializer_list>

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
    : QWidget(parent), notice_(new NoticeLabel(this)), silence_(new QLabel(this)),
      following_(new QLabel(this)), counters_(new QLabel(this))
{
    setObjectName(QStringLiteral("statusSection"));
    notice_->setObjectName(QStringLiteral("notice"));
    silence_->setObjectName(QStringLiteral("silence"));
    following_->setObjectName(QStringLiteral("following"));
    counters_->setObjectName(QStringLiteral("counters"));
    silence_->setAccessibleDescription(tr("Silence alert"));
    following_->setAccessibleDescription(tr("The recording followed"));
    counters_->setAccessibleDescription(tr("Datagrams received, their rate, and those the system dropped"));
    // A file name, and texts of the program's own, but plain all the same.
    for (QLabel* label : {silence_, following_, counters_})
        label->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The notice gives up room first; the others keep theirs.
    row->addWidget(notice_, 1);
    row->addWidget(silence_);
    row->addWidget(following_);
    row->addWidget(counters_);
    for (QWidget* part : std::initializer_list<QWidget*>{notice_, silence_, following_, counters_})
        part->hide();
    hide();
}

void StatusSection::ShowNotice(const QString& text)
{
    notice_->Show(text);
    notice_->setVisible(!text.isEmpty());
    ShowLabel(nullptr, QString());
    Announce(notice_);
}

void StatusSection::ShowFollowing(const QString& text, const QString& details)
{
    following_->setToolTip(details);
    ShowLabel(following_, text);
}

QString StatusSection::Following() const
{
    return following_->isVisibleTo(this) ? following_->text() : QString();
}

void StatusSection::ShowSilence(const QString& text)
{
    ShowLabel(silence_, text);
}

QString StatusSection::Silence() const
{
    return silence_->isVisibleTo(this) ? silence_->text() : QString();
}

void StatusSection::ShowLabel(QLabel* label, const QString& text)
{
    if (label && text != label->text()) {
        label->setText(text);
        label->setAccessibleName(text);
        label->setVisible(!text.isEmpty());
        if (!text.isEmpty())
            Announce(label);
    }
    setVisible(notice_->isVisibleTo(this) || silence_->isVisibleTo(this) || following_->isVisibleTo(this) ||
               counters_->isVisibleTo(this));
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
    ShowLabel(counters_, text);
}

} // namespace app
