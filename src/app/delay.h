#pragma once

namespace qingli {

// The one way the tool waits: a nested event loop that returns when the time
// is up, so clicks, timers and browser events run meanwhile. 0 or less
// returns at once without handling any event.
void DelayWithMessages(int ms);

}  // namespace qingli
