#pragma once

// Writes the operator's choices to the settings file a moment after the latest change, so that a burst
// of changes (a port typed key by key) is one write; at once when asked, and surely at its destruction.

#include "app/Settings.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QSettings;

namespace app {

class SettingsWriter : public QObject {
    Q_OBJECT

public:
    /// How long after the latest change the choices are written.
    static constexpr std::chrono::milliseconds Delay{300};

    explicit SettingsWriter(QObject* parent = nullptr);
    /// Writes what waits.
    ~SettingsWriter() override;

    /// The file to write; none: nothing is written.
    void SetFile(QSettings* file) { file_ = file; }
    QSettings* File() const { return file_; }

    /// `settings` are the choices now: written once the changes pause for Delay.
    void Schedule(const Settings& settings);
    /// Writes what waits at once.
    void Flush();

private:
    QSettings* file_ = nullptr;
    Settings pending_;
    bool waiting_ = false;
    QTimer timer_;
};

} // namespace app
