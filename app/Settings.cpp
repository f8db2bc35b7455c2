#include "app/Settings.h"

#include "cmdline/ByteSize.h"
#include "cmdline/ListenAddress.h"
#include "cmdline/Silence.h"

#include <QSettings>

#include <utility>

namespace app {

namespace {

const QString kPort = QStringLiteral("listener/port");
const QString kBind = QStringLiteral("listener/bind");
const QString kGroups = QStringLiteral("listener/groups");
const QString kRecording = QStringLiteral("recording/enabled");
const QString kRecordingCap = QStringLiteral("recording/cap");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kHistoryWidth = QStringLiteral("window/historyWidth");
const QString kTimeGutter = QStringLiteral("window/timeGutter");
const QString kAnnounceBulletins = QStringLiteral("accessibility/announceBulletins");
const QString kAnnounceLogLines = QStringLiteral("accessibility/announceLogLines");
const QString kSilence = QStringLiteral("alerts/silenceSeconds");

// A value of the type it should have, or nothing.
std::optional<bool> Boolean(const QVariant& value)
{
    // Text covers both forms a value can take: a bool still held in memory and the string read
    // back from an INI file. Anything else, such as "1" or "yes", gives nothing, where
    // QVariant::toBool would take both as true.
    const QString text = value.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    return std::nullopt;
}

} // namespace

Settings ReadSettings(QSettings& file, QString& problem)
{
    Settings settings;
    // QSettings reads lazily: only a read tells whether the file is readable.
    static_cast<void>(file.allKeys());
    if (file.status() != QSettings::NoError) {
        problem = QStringLiteral("The settings in %1 could not be read; the defaults are used.")
                      .arg(file.fileName());
        return settings;
    }
    QStringList passedOver;
    auto pass = [&passedOver](const QString& key) { passedOver << key; };

    if (const QVariant port = file.value(kPort); port.isValid())
        settings.port = port.toString();
    settings.geometry = file.value(kGeometry).toByteArray();
    if (const QVariant width = file.value(kHistoryWidth); width.isValid()) {
        bool ok = false;
        const int value = width.toInt(&ok);
        if (ok && value > 0)
            settings.historyWidth = value;
        else
            pass(kHistoryWidth);
    }
    if (const QString bind = file.value(kBind).toString(); !bind.isEmpty()) {
        if (cmdline::ListenAddressProblem(bind, {}).isEmpty())
            settings.bind = bind;
        else
            pass(kBind);
    }
    if (const QStringList groups = file.value(kGroups).toStringList(); !groups.isEmpty()) {
        if (cmdline::ListenAddressProblem(settings.bind, groups).isEmpty())
            settings.groups = groups;
        else
            pass(kGroups);
    }
    if (const QVariant recording = file.value(kRecording); recording.isValid()) {
        if (const std::optional<bool> on = Boolean(recording))
            settings.recording = *on;
        else
            pass(kRecording);
    }
    if (const QVariant cap = file.value(kRecordingCap); cap.isValid()) {
        const std::optional<std::uint64_t> bytes = cmdline::ParseRecordingCap(cap.toString());
        if (bytes)
            settings.recordingCap = *bytes;
        else
            pass(kRecordingCap);
    }
    for (auto [key, choice] : {std::pair{kTimeGutter, &settings.timeGutter},
                               std::pair{kAnnounceBulletins, &settings.announceBulletins},
                               std::pair{kAnnounceLogLines, &settings.announceLogLines}}) {
        if (const QVariant value = file.value(key); value.isValid()) {
            if (const std::optional<bool> on = Boolean(value))
                *choice = *on;
            else
                pass(key);
        }
    }
    if (const QVariant silence = file.value(kSilence); silence.isValid()) {
        if (const std::optional<std::chrono::seconds> after = cmdline::ParseSilence(silence.toString()))
            settings.silence = *after;
        else
            pass(kSilence);
    }
    if (!passedOver.isEmpty())
        problem = QStringLiteral("Settings passed over as unusable: %1.")
                      .arg(passedOver.join(QStringLiteral(", ")));
    return settings;
}

void WriteSettings(QSettings& file, const Settings& settings)
{
    file.setValue(kPort, settings.port);
    file.setValue(kGeometry, settings.geometry);
    if (settings.historyWidth)
        file.setValue(kHistoryWidth, *settings.historyWidth);
    else
        file.remove(kHistoryWidth);
    file.setValue(kBind, settings.bind);
    file.setValue(kGroups, settings.groups);
    file.setValue(kRecording, settings.recording);
    file.setValue(kRecordingCap, QString::number(settings.recordingCap));
    file.setValue(kTimeGutter, settings.timeGutter);
    file.setValue(kAnnounceBulletins, settings.announceBulletins);
    file.setValue(kAnnounceLogLines, settings.announceLogLines);
    file.setValue(kSilence, qlonglong(settings.silence.count()));
}

} // namespace app
