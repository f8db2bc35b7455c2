#pragma once

// The program's command line. It is read before any window exists, so --help, --version and a bad
// argument answer without a display.

#include "cmdline/ListenOptions.h"
#include "playback/PlaybackRequest.h"
#include "searchui/ExportCommand.h"
#include "searchui/FindRequest.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace app {

/// What the command line asks of this run. What it leaves out comes from the remembered settings;
/// nothing here is remembered.
struct LaunchOptions {
    std::optional<QString> port;                         ///< the port box's text, as typed
    bool listen = false;                                 ///< press Start once the window is up
    std::optional<QString> bind;                         ///< the local address to listen on
    std::optional<QStringList> groups;                   ///< multicast groups to join, ADDRESS[%INTERFACE]
    std::optional<bool> recording;                       ///< keep what the feed sends
    std::optional<std::uint64_t> recordingCap;           ///< bytes the recordings may take in all
    std::optional<QString> platform;                     ///< the window system asked for: "xcb" or "wayland"
    std::optional<searchui::FindRequest> find;           ///< search the recordings, print and exit; no window
    std::optional<searchui::ExportRequest> exportPcapng; ///< export the recordings and exit; no window
    QStringList watchWords;                              ///< phrases to watch for in this run
    bool follow = false;                                 ///< follow the recordings once the window is up
    std::optional<std::chrono::seconds> silence;         ///< the silence alert; 0: none
    std::optional<playback::PlaybackRequest> open; ///< play a recording or a folder once the window is up

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

using cmdline::EarlyExit;

/// `arguments` without the program's name.
std::variant<LaunchOptions, EarlyExit> ParseCommandLine(const QStringList& arguments);

} // namespace app
