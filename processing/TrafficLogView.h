#pragma once

// Transitional name of the traffic log's view.

#include "ConsoleView.h"

using TrafficLogView = ConsoleView;
