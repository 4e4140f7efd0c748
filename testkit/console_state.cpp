/*
 * Answers from the console's screen model on each call and keeps no copy here.
 */
#include "testkit/console_state.h"

#include "console/device.h"

namespace console {

uint8_t current_attribute() { return screen_model().attribute; }
int cursor_column() { return screen_model().column; }
int cursor_row() { return screen_model().row; }

}  // namespace console
