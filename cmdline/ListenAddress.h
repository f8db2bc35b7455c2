#pragma once

// The operator's listening address and multicast groups as text, as the command line, the settings and
// the address dialog take them, and as the socket layer needs them.

#include "net/Address.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cmdline {

/// Why `bind` (empty: every IPv4 address) and `groups` cannot be listened on together; empty when they can.
QString ListenAddressProblem(const QString& bind, const QStringList& groups);

/// The address to bind, or nothing for the default. `bind` must have passed ListenAddressProblem.
std::optional<net::Address> BindAddress(const QString& bind);
/// The groups to join. They must have passed ListenAddressProblem.
std::vector<net::Group> Groups(const QStringList& groups);

} // namespace cmdline
