#pragma once

#include <functional>

// How long the window stops answering during an operation: a 10 ms timer
// ticks on the GUI thread while `start` runs and, for an operation that goes
// on in the background, while the event loop spins until `done` holds. The
// longest gap between two ticks in milliseconds (for a synchronous operation
// its whole duration, the tick before it to the tick after it). Throws when
// done does not hold within timeoutMs.
double longestStall(const std::function<void()> &start,
                    const std::function<bool()> &done,
                    int timeoutMs = 1800000);
