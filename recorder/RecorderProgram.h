#pragma once

// The recorder as a program: reads its command line, takes its socket, announces itself, records until a
// signal (SIGTERM, SIGINT, SIGHUP) or a failure of the socket ends it, and tells systemd how it goes.
// Exit codes: 0 after a signal, 1 after a failure (no socket, a socket that failed, a disk that did not
// let the recording close), 2 for a bad argument.

namespace recorder {

int RunRecorder(int argc, char** argv);

} // namespace recorder
