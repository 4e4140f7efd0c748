// kelpward --check: whether Kelpward could replace laston.dat here, with nothing touched.
#pragma once

namespace initializer {

// The current directory, the laston.dat a run would replace (found as, size, records), whether
// this user may replace it here and whether a run holds its lock. Returns the exit code a run
// would end with (0 when it would succeed), or 1 when the lines could not be written.
int run_check();

}  // namespace initializer
