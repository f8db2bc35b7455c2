#pragma once

// Says messages to assistive technology without moving the focus or showing anything, one after another
// at the pace of speech, each as an announcement of its own (a widgets::Announcement). When speech falls
// behind, the messages of one kind that wait become one: "7 new bulletins; the latest: ...", so the
// newest is heard now rather than minutes later. What waits is bounded: at most MaxWaiting messages of
// a kind.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>

class QWidget;

namespace widgets {

class Announcement;

class Announcer : public QObject {
    Q_OBJECT

public:
    /// Messages of one kind that may wait for speech before they become one.
    static constexpr int MaxWaiting = 3;
    /// Announcements kept for readers that ask after them; older ones are deleted.
    static constexpr int Kept = 8;

    explicit Announcer(QWidget* window);

    /// Says `message` once what was announced before is said. `kind` names several of its kind in
    /// the summary that stands for them when they wait: "new bulletins".
    void Announce(const QString& message, const QString& kind);
    /// An assertive announcement: said now, ahead of what waits; those that come while one is being said
    /// follow it as one ("3 alerts; the latest: ...").
    void AnnounceAtOnce(const QString& message);

    /// The last message said; "" before the first.
    QString Message() const { return said_; }
    /// The messages waiting to be said, each as it will be said.
    QStringList Waiting() const;
    /// How many characters speech is taken to say in a second; how long each announcement is given
    /// before the next follows.
    void SetSpeechRate(int charactersPerSecond) { rate_ = charactersPerSecond; }
    std::chrono::milliseconds SpeakingTime(const QString& message) const;

private:
    // A message, or a summary of `count` messages of a kind whose latest is `message`.
    struct Waiter {
        QString message;
        QString kind;
        int count = 1;
    };

    void Say(const QString& message, bool assertive);
    void SayNext();
    void SayAlert(const QString& message);
    void SayHeldAlert();
    static QString Spoken(const Waiter& waiter);

    QWidget* window_;
    std::deque<Waiter> waiting_;
    std::deque<Announcement*> kept_;
    QString said_;
    QTimer speaking_;
    // The alerts that came while one was being said: the latest, and how many.
    Waiter heldAlert_;
    QTimer alerting_;
    int rate_ = 14;
};

} // namespace widgets
