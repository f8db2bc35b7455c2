#pragma once

// The operator's choices that outlive a run, kept with QSettings in $XDG_CONFIG_HOME/dravik-demo/. The
// "LF" and "Pause" boxes are never among them: every run starts with both unticked.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QSettings;

namespace app {

/// The longest silence an alert waits for: a day.
constexpr int MaxSilenceSeconds = 24 * 3600;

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
    /// Seconds without a datagram before the silence alert; 0: no alert.
    int silenceSeconds = 0;

    friend bool operator==(const Settings&, const Settings&) = default;
};

/// Where recordings go: $XDG_STATE_HOME/dravik-demo, by default ~/.local/state/dravik-demo.
QString RecordingFolder();

/// What `file` holds. A file that cannot be read, or a value that does not fit, leaves the defaults, and
/// `problem` says what was passed over.
Settings ReadSettings(QSettings& file, QString& problem);
void WriteSettings(QSettings& file, const Settings& settings);

} // namespace app
