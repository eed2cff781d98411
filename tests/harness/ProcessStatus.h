#pragma once

#include <string>
#include <sys/types.h>

// Whether `signalNumber` is in the signal mask that /proc/PID/status gives
// under `field`: "SigCgt" (a handler of the program's own is installed),
// "ShdPnd" (sent to the process, waiting for a thread to take it), and the
// others of that file. False once the process is gone.
bool statusMaskHasSignal(pid_t pid, const std::string& field, int signalNumber);
