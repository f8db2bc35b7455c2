#pragma once

// The operator's choices that outlive a run, kept with QSettings in $XDG_CONFIG_HOME/dravik-demo/. The
// "LF" and "Pause" boxes are never among them: every run starts with both unticked.

#include "cmdline/StateFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

class QSettings;

namespace app {

struct Settings {
    QString port = QStringLiteral("5555");
    /// QWidget::saveGeometry(); empty: the designed size, centred.
    QByteArray geometry;
    /// The history's width after a splitter drag; none: the designed width.
    std::optional<int> historyWidth;
    /// The local address to listen on; empty: every IPv4 address.
    QString bind;
    QStringList groups;
    bool recording = true;
    std::uint64_t recordingCap = std::uint64_t(1) << 30;
    bool timeGutter = false;
    /// A screen reader is told each new bulletin, each new log line.
    bool announceBulletins = false;
    bool announceLogLines = false;
    /// How long without a datagram before the silence alert; 0: no alert.
    std::chrono::seconds silence{0};

    friend bool operator==(const Settings&, const Settings&) = default;
};

using cmdline::RecordingFolder;

/// What `file` holds. A file that cannot be read, or a value that does not fit, leaves the defaults, and
/// `problem` says what was passed over.
Settings ReadSettings(QSettings& file, QString& problem);
void WriteSettings(QSettings& file, const Settings& settings);

} // namespace app
