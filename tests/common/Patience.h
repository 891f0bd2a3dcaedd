#pragma once

#include <chrono>

namespace zelvane::testing {

// How many times over every wait cap of the suite is given. A cap is how long
// a failing test waits, not how long a step takes: the suite runs in
// parallel, under sanitizers, often beside a build or on a busy machine,
// where a web process can take many times its usual start. tests/run-test.sh
// sets the factor once for each program from how busy the machine is
// (ZELVANE_TEST_PATIENCE); a passing test costs the same whatever it is.
int Patience();

// `cap` given Patience() times over.
template <class Rep, class Period>
constexpr auto Patient(std::chrono::duration<Rep, Period> cap) {
    return cap * Patience();
}

}  // namespace zelvane::testing
