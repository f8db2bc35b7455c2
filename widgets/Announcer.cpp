#include "widgets/Announcer.h"

#include "widgets/Announcement.h"

#include <QWidget>

#include <algorithm>

namespace widgets {

namespace {

// A reader says the role and pauses before the message; a long message is cut short by the next one
// rather than held back for a minute.
constexpr std::chrono::milliseconds RoleTime{700};
constexpr std::chrono::milliseconds LongestTime{8000};

} // namespace

Announcer::Announcer(QWidget* window) : QObject(window), window_(window)
{
    speaking_.setSingleShot(true);
    connect(&speaking_, &QTimer::timeout, this, &Announcer::SayNext);
    alerting_.setSingleShot(true);
    connect(&alerting_, &QTimer::timeout, this, &Announcer::SayHeldAlert);
}

void Announcer::Announce(const QString& message, const QString& kind)
{
    if (!speaking_.isActive()) {
        Say(message, false);
        return;
    }
    const auto sameKind = [&kind](const Waiter& waiter) { return waiter.kind == kind; };
    const auto first = std::find_if(waiting_.begin(), waiting_.end(), sameKind);
    const auto count = std::count_if(waiting_.begin(), waiting_.end(), sameKind);
    if (first != waiting_.end() && first->count > 1) {
        // A summary waits already: it counts one more and names the newest.
        first->message = message;
        ++first->count;
    } else if (count < MaxWaiting) {
        waiting_.push_back({message, kind});
    } else {
        // In the place of the first of them, so the newest is heard next but for the other kinds.
        const auto at = std::distance(waiting_.begin(), first);
        waiting_.erase(std::remove_if(waiting_.begin() + at, waiting_.end(), sameKind), waiting_.end());
        waiting_.insert(waiting_.begin() + at, Waiter{message, kind, int(count) + 1});
    }
}

void Announcer::AnnounceAtOnce(const QString& message)
{
    // Said now, unless an alert is still being said: those that come meanwhile follow it as one, so a
    // flood of them is heard, not a flood of interruptions.
    if (alerting_.isActive()) {
        heldAlert_ = {message, tr("alerts"), heldAlert_.count + (heldAlert_.message.isEmpty() ? 0 : 1)};
        return;
    }
    SayAlert(message);
}

void Announcer::SayAlert(const QString& message)
{
    Say(message, true);
    alerting_.start(SpeakingTime(message));
}

void Announcer::SayHeldAlert()
{
    if (heldAlert_.message.isEmpty())
        return;
    const QString message = Spoken(heldAlert_);
    heldAlert_ = {};
    SayAlert(message);
}

QStringList Announcer::Waiting() const
{
    QStringList spoken;
    for (const Waiter& waiter : waiting_)
        spoken << Spoken(waiter);
    return spoken;
}

std::chrono::milliseconds Announcer::SpeakingTime(const QString& message) const
{
    const std::chrono::milliseconds reading{qint64(message.size()) * 1000 / std::max(rate_, 1)};
    return std::min(RoleTime + reading, LongestTime);
}

void Announcer::Say(const QString& message, bool assertive)
{
    said_ = message;
    auto* announcement = new Announcement(message, window_, this);
    kept_.push_back(announcement);
    // A reader asks after an announcement some time after it was told: the last few stay.
    while (kept_.size() > std::size_t(Kept)) {
        delete kept_.front();
        kept_.pop_front();
    }
    announcement->Show(assertive);
    speaking_.start(SpeakingTime(message));
}

void Announcer::SayNext()
{
    if (waiting_.empty())
        return;
    const QString message = Spoken(waiting_.front());
    waiting_.pop_front();
    Say(message, false);
}

QString Announcer::Spoken(const Waiter& waiter)
{
    if (waiter.count == 1)
        return waiter.message;
    return tr("%1 %2; the latest: %3").arg(waiter.count).arg(waiter.kind, waiter.message);
}

} // namespace widgets
