/*
 * Scans a process's /proc status text afresh on each call, so the answer is a snapshot.
 */
#include "ProcessStatus.h"

#include <fstream>

bool statusMaskHasSignal(pid_t pid, const std::string& field, int signalNumber) {
    // "SigCgt:\t0000000180004002": a mask in hex, bit N - 1 for signal N.
    const std::string label = field + ":";
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, label.size(), label) == 0) {
            const unsigned long long mask = std::stoull(line.substr(label.size()), nullptr, 16);
            // Signal 15 tests bit 14, hex 4000; signalNumber must be 1 to 64 for a valid shift.
            return ((mask >> (signalNumber - 1)) & 1U) != 0;
        }
    }
    // A misspelt field also ends here, looking like an unset signal.
    return false;
}
