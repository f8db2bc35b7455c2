#pragma once

// Command-line pieces every benchmark reads alike; plain C++, so the plain receive loop can use them
// without the window's libraries.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

/// "5000,10000,..." as rates per second; empty items are skipped.
inline std::vector<double> ParseRates(const std::string& text)
{
    std::vector<double> rates;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        if (!item.empty())
            rates.push_back(std::atof(item.c_str()));
    }
    return rates;
}

} // namespace bench
