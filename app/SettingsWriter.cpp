/*
 * Each Schedule replaces the pending copy and restarts a single-shot timer, whose timeout, like
 * the destructor, goes through Flush.
 */
#include "app/SettingsWriter.h"

#include <QSettings>

namespace app {

SettingsWriter::SettingsWriter(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(Delay);
    connect(&timer_, &QTimer::timeout, this, &SettingsWriter::Flush);
}

SettingsWriter::~SettingsWriter()
{
    // If a change still waits, the QSettings given to SetFile must exist until here.
    Flush();
}

void SettingsWriter::Schedule(const Settings& settings)
{
    if (!file_)
        return;
    pending_ = settings;
    waiting_ = true;
    timer_.start();
}

void SettingsWriter::Flush()
{
    timer_.stop();
    if (!waiting_ || !file_)
        return;
    waiting_ = false;
    WriteSettings(*file_, pending_);
    file_->sync();
}

} // namespace app
