#include "exporter/BackgroundExport.h"

#include <pthread.h>

namespace exporter {

BackgroundExport::BackgroundExport(std::vector<SourceRecording> recordings, std::string path, Done done)
    : recordings_(std::move(recordings)), path_(std::move(path)), done_(std::move(done))
{
    for (const SourceRecording& recording : recordings_)
        total_ += recording.size;
    thread_ = std::thread(&BackgroundExport::Run, this);
}

BackgroundExport::~BackgroundExport()
{
    Cancel();
    thread_.join();
}

void BackgroundExport::Run()
{
    pthread_setname_np(pthread_self(), "export");
    result_ = ExportToFile(recordings_, {}, path_, progress_, cancel_);
    finished_ = true;
    if (done_)
        done_();
}

} // namespace exporter
