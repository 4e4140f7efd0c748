// Pictures of the real screens for the README: runs Torvane and Kelpward on the in-memory console
// in a scratch BBS directory and saves the final 80 x 25 text buffer of each run as a CP437 ANSI
// file, cut to the rows the screen uses, so a picture is not mostly black.
// Usage: screenshot OUT_DIR; writes torvane.ans, kelpward.ans and error-panel.ans there.
// Test harness only: the shipped programs never save their screen.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "initializer/initializer_run.h"
#include "logon/logon_run.h"
#include "testkit/memory_device.h"
#include "tests/support/ansi_screenshot.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/run_capture.h"

namespace {

// The virtual clock of every scene: a Tuesday evening.
constexpr console::DateTime scene_clock{2026, 12, 22, 2, 21, 42, 0, 0};
constexpr const char* scene_date = "20261222";

struct Scene {
  const char* file;         // in the output directory
  const char* title;        // for the SAUCE record
  void (*body)();           // the program's run
  const char* keys;         // what the sysop types
  bool with_history;        // false: history.dat is missing, so Torvane fails after the first Y
  int expected_status;      // the run's exit status; anything else means the picture is wrong
  bool cropped;             // false: all 25 rows, as the error panel fills the screen
};

const Scene scenes[] = {
    {"torvane.ans", "Torvane: banner and questions", logon::run_torvane, "yy", true, 0, true},
    {"kelpward.ans", "Kelpward: a fresh laston.dat", initializer::run_kelpward, "", true, 0, true},
    {"error-panel.ans", "Torvane: the error panel", logon::run_torvane, "y", false, 2, false},
};

// The last row holding a cell that shows (anything but a blank on black), at least 1.
int rows_used(const uint8_t* cells) {
  for (int row = console::screen_rows; row > 1; --row)
    for (int column = 1; column <= console::screen_columns; ++column) {
      const uint8_t* cell = cells + console::cell_offset(column, row);
      if ((cell[0] != ' ' && cell[0] != 0) || (cell[1] & 0x70) != 0) return row;
    }
  return 1;
}

void put_le(std::string& bytes, size_t at, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Cuts a full-screen picture of ansi_from_cells to its first rows, all blank below them. Below
// those rows the picture holds only their line ends and row 25's one blank cell (perhaps after
// its colour), since cells never hold CR or LF; the SAUCE record then gets the new size and height.
std::string crop_to_rows(const std::string& picture, int rows) {
  constexpr size_t sauce_size = 128, sauce_file_size = 90, sauce_height = 98;
  std::string sauce = picture.substr(picture.size() - sauce_size);
  std::string body = picture.substr(0, picture.size() - sauce_size - 1);  // without the end mark
  body.pop_back();  // row 25's blank
  size_t sgr = body.rfind("\x1b[");
  if (sgr != std::string::npos && body.back() == 'm' &&
      body.find_first_not_of("0123456789;", sgr + 2) == body.size() - 1)
    body.erase(sgr);
  while (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.erase(body.size() - 2);
  put_le(sauce, sauce_file_size, static_cast<uint32_t>(body.size()), 4);
  put_le(sauce, sauce_height, static_cast<uint32_t>(rows), 2);
  return body + '\x1a' + sauce;
}

bool write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && whole;
}

// A BBS laid out as DOS left it: upper-case names, a drive-letter data path (found through the
// nearest directory holding RG\DATA), three earlier callers.
bool make_bbs(const std::string& root, bool with_history) {
  std::string main_dir = root + "/RG", data_dir = main_dir + "/DATA";
  if (mkdir(main_dir.c_str(), 0755) != 0 || mkdir(data_dir.c_str(), 0755) != 0) return false;
  return write_whole(main_dir + "/RENEGADE.DAT", testing_support::system_record("C:\\RG\\DATA\\", 0)) &&
         write_whole(main_dir + "/TORVANE.CFG", "The Sysop\r\nThe Console\r\n") &&
         (!with_history || write_whole(data_dir + "/HISTORY.DAT", testing_support::history_file(5, 14))) &&
         write_whole(data_dir + "/LASTON.DAT", testing_support::laston_file(3));
}

// Runs one scene in a fresh scratch directory and saves its screen. Returns 0 or a message.
const char* shoot(const Scene& scene, const std::string& out_dir) {
  const char* base = std::getenv("TMPDIR");
  char scratch[1024];
  std::snprintf(scratch, sizeof scratch, "%s/rgshot-XXXXXX", base && *base ? base : "/tmp");
  if (mkdtemp(scratch) == nullptr) return "cannot make a scratch directory";
  const char* failure = nullptr;
  char saved_cwd[1024];
  if (getcwd(saved_cwd, sizeof saved_cwd) == nullptr) failure = "cannot read the current directory";
  if (!failure && !make_bbs(scratch, scene.with_history)) failure = "cannot write the sample BBS";
  if (!failure && chdir((std::string(scratch) + "/RG").c_str()) != 0) failure = "cannot enter the sample BBS";
  if (!failure) {
    console::MemoryConsole m;
    m.start = scene_clock;
    m.keys = scene.keys;
    testing_support::RunResult r = testing_support::run_captured(m, scene.body);
    if (chdir(saved_cwd) != 0) failure = "cannot go back to the current directory";
    if (!failure && r.status != scene.expected_status) failure = "the run ended with an unexpected exit status";
    if (!failure) {
      const uint8_t* cells = console::text_buffer();
      std::string picture = testing_support::ansi_from_cells(cells, scene.title, scene_date);
      int rows = rows_used(cells);
      if (scene.cropped && rows < console::screen_rows) picture = crop_to_rows(picture, rows);
      if (!write_whole(out_dir + "/" + scene.file, picture)) failure = "cannot write the picture";
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return failure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshot OUT_DIR\n");
    return 2;
  }
  std::string out_dir = argv[1];
  for (const Scene& scene : scenes) {
    if (const char* failure = shoot(scene, out_dir)) {
      std::fprintf(stderr, "screenshot: %s: %s\n", scene.file, failure);
      return 1;
    }
  }
  return 0;
}
