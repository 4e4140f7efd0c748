// Kelpward's run: a fresh laston.dat in the current directory, holding one record.
#pragma once

namespace initializer {

// The whole run; ends through the run end. Call it through runtime::run_program.
void run_kelpward();

}  // namespace initializer
