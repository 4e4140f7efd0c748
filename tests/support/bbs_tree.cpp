/*
 * Makes and removes the directory trees that tests run in, and moves the process into them and
 * back. enter makes the tree, saves the current directory and changes to the new one; leave undoes
 * both, also after an enter that stopped halfway. A tree's files are reached through path, which
 * joins main_dir, the DATA folder where needed and the spelling chosen in names, so enter has to
 * come before put, get or remove. The current directory belongs to the whole process, so only one
 * tree can be entered at a time without nesting.
 */
#include "tests/support/bbs_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "testkit/portable.h"
#include "tests/support/bbs_fixture.h"

namespace testing_support {

namespace {

// Saves the current directory, to go back to, and enters path.
std::string save_and_enter(char (&saved_cwd)[1024], const std::string& path) {
  // Saved before the change, as afterwards the old directory could no longer be asked for.
  if (getcwd(saved_cwd, sizeof saved_cwd) == nullptr) return "cannot read the current directory";
  if (chdir(path.c_str()) != 0) return "cannot enter " + path;
  return "";
}

void go_back_and_remove(TempDir& dir, const char* saved_cwd) {
  // saved_cwd is still empty when enter stopped before it got that far; then there is nowhere to
  // go back to, and only the removal is left.
  if (saved_cwd[0] != '\0' && chdir(saved_cwd) != 0) ADD_FAILURE() << "cannot go back to " << saved_cwd;
  // Comes after the way back, since some hosts refuse to remove a directory that is somebody's
  // current one.
  remove_temp_dir(dir);
}

}  // namespace

std::string ScratchDir::enter() {
  make_temp_dir(dir);
  return save_and_enter(saved_cwd, dir.path);
}

void ScratchDir::leave() { go_back_and_remove(dir, saved_cwd); }

const char* name_case_label(NameCase names) { return names == NameCase::exact ? "ExactNames" : "DosNames"; }

// GoogleTest finds this by its name and argument type and prints the label instead of the raw
// bytes of the value.
void PrintTo(NameCase names, std::ostream* out) { *out << name_case_label(names); }

std::string BbsTree::enter() {
  make_temp_dir(dir);
  main_dir = std::string(dir.path) + "/RG";
  data_dir = main_dir + "/DATA";
  // One level at a time: RG has to exist before DATA can be made in it.
  if (runtime::make_directory(main_dir.c_str()) != 0) return "cannot make " + main_dir;
  if (runtime::make_directory(data_dir.c_str()) != 0) return "cannot make " + data_dir;
  return save_and_enter(saved_cwd, main_dir);
}

void BbsTree::leave() { go_back_and_remove(dir, saved_cwd); }

std::string BbsTree::leaf(BbsFile f) const {
  static const char* const exact[] = {"renegade.dat", "torvane.cfg", "history.dat", "laston.dat"};
  static const char* const dos[] = {"RENEGADE.DAT", "TORVANE.CFG", "HISTORY.DAT", "LASTON.DAT"};
  // The value of f is the index, so both lists must keep the order of BbsFile.
  return (names == NameCase::exact ? exact : dos)[static_cast<int>(f)];
}

std::string BbsTree::name(BbsFile f) const {
  // The folder is written DATA in either spelling; only the file's own name follows names.
  bool in_data = f == BbsFile::history || f == BbsFile::laston;
  return (in_data ? "DATA/" : "") + leaf(f);
}

std::string BbsTree::path(BbsFile f) const { return main_dir + "/" + name(f); }

void BbsTree::put(BbsFile f, const std::string& bytes) const { write_file(path(f), bytes); }

std::string BbsTree::get(BbsFile f) const { return read_file(path(f)); }

// The result is ignored, so a file that is already absent is no failure.
void BbsTree::remove(BbsFile f) const { std::remove(path(f).c_str()); }

// Touches no disk, so a test can also work out what the files should hold without a tree.
BbsImages bbs_images(const BbsContents& c) {
  return {system_record(c.data_path, c.system_counter), c.setup, history_file(c.days, c.day_counter),
          laston_file(c.callers)};
}

BbsImages BbsTree::put_all(const BbsContents& c) const {
  BbsImages images = bbs_images(c);
  put(BbsFile::system, images.system);
  put(BbsFile::setup, images.setup);
  put(BbsFile::history, images.history);
  put(BbsFile::laston, images.laston);
  return images;
}

}  // namespace testing_support
