// Torvane's version, in one place: the banner shows it, and --version names it.
#pragma once

#define TORVANE_VERSION "0.5"
