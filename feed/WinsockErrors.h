#pragma once

// Windows Sockets error codes and their texts, the vocabulary in which the listener reports failures.

#include <string_view>

namespace feed {

/// Codes the listener raises itself rather than mapping from errno.
inline constexpr int WsaEMsgSize = 10040;
inline constexpr int WsaNotInitialised = 10093;
/// The port is another socket's: a recorder's, perhaps, which the window may follow instead.
inline constexpr int WsaEAddrInUse = 10048;

/// The Windows Sockets code for an errno value; 0 when there is none.
int WinsockCodeFromErrno(int error);

/// The text of a Windows Sockets code; "Not a Winsock error" for any code without one, 0 included.
std::string_view WinsockErrorText(int code);

} // namespace feed
