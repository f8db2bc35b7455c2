#pragma once

// The recorder's command line: the window's --port, --bind, --group and --record-cap, read by the same
// rules, and --silence. It is read before anything else, so --help, --version and a bad argument answer
// at once.

#include "cmdline/ListenOptions.h"
#include "net/Address.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace recorder {

struct RecorderOptions {
    /// Where a recorder started by hand listens; a socket handed over by systemd is already bound.
    std::uint16_t port = 5555;
    std::optional<net::Address> bind;
    std::vector<net::Group> groups;
    /// The groups as given, for the recorder's announcement.
    std::vector<std::string> groupTexts;
    /// Whether --port or --bind was given: a socket handed over takes their place.
    bool addressGiven = false;
    std::uint64_t recordingCap = std::uint64_t(1) << 30;
    /// Zero: silences are not noted.
    std::chrono::seconds silence{0};
};

/// The port of a UDP service name, as the system's services database says; nothing when it has none.
using ServiceLookup = std::optional<std::uint16_t> (*)(const std::string& name);
std::optional<std::uint16_t> LookUpUdpService(const std::string& name);

/// `arguments` without the program's name.
std::variant<RecorderOptions, cmdline::EarlyExit> ParseRecorderCommandLine(const QStringList& arguments,
                                                                           ServiceLookup service);

} // namespace recorder
