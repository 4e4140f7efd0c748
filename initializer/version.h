// Kelpward's version, in one place: its banner and its record show it, and --version names it.
#pragma once

#define KELPWARD_VERSION "0.05"
