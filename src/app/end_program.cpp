#include "end_program.h"

#include <cstdlib>

namespace qingli {

namespace {
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void endProgramAtOnce() {
    if (handler()) {
        handler()();
        return;
    }
    std::_Exit(0);
}

void setEndProgramHandler(std::function<void()> h) { handler() = std::move(h); }

}  // namespace qingli
