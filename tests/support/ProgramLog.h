// The messages the program wrote to its log in this test's home folder (see TempHome), each
// without the time of day in front of it; empty when there is no log yet.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "support/TempHome.h"

namespace prasket::test {

inline std::vector<std::string> programLogMessages()
{
    std::ifstream log(TempHome::path() / "Videos/Prasket/Prasket.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        const auto blank = line.find(' ');
        lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
}

}  // namespace prasket::test
