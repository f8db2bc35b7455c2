#pragma once

namespace app {

/// The whole program: reads the command line, then shows the window and runs until it is closed.
int RunProgram(int argc, char** argv);

} // namespace app
