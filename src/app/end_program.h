#pragma once
// Ending the program at once: exit code 0, no windows closed, nothing saved
// or flushed. Tests replace the ending with a recorder.

#include <functional>

namespace qingli {

// Ends the process with exit code 0 (or calls the test's replacement and
// returns).
void endProgramAtOnce();

// Replaces the ending; an empty function restores the real one.
void setEndProgramHandler(std::function<void()> handler);

}  // namespace qingli
