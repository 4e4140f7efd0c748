// Scratch trees on disk for the unit tests that meet the host's file system: a bare scratch
// directory, entered or not, or a BBS tree (the main directory RG with its DATA folder and the
// files a run opens) entered as the current directory for one test and removed when it is left.
// A fixture that keeps one for the whole test derives from it as well, so that dir, main_dir and
// data_dir read as the fixture's own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace testing_support {

// A test's scratch directory for files of its own, made before it and removed after it, and
// never entered: path(name) is a file in it.
struct ScratchFilesTest : ::testing::Test {
  TempDir dir{};
  std::string path(const char* name) const { return std::string(dir.path) + "/" + name; }
  void SetUp() override { make_temp_dir(dir); }
  void TearDown() override { remove_temp_dir(dir); }
};

// A fresh directory under the system's temporary one, made the current directory.
struct ScratchDir {
  TempDir dir{};
  char saved_cwd[1024] = {};

  // Makes the directory and enters it. Returns "" or what failed.
  std::string enter();
  // Goes back to the directory entered from and removes this one with everything in it.
  void leave();
};

// The files of a BBS tree that a run opens.
enum class BbsFile { system, setup, history, laston };

// How a tree's files are spelled: exactly as a run asks for them, or in upper case as DOS left
// them, so that a run finds each one only through a listing of its directory.
enum class NameCase { exact, dos };

// "ExactNames" or "DosNames", for the names of parameterised tests.
const char* name_case_label(NameCase names);
void PrintTo(NameCase names, std::ostream* out);

// What put_all writes (the images of bbs_fixture.h): the system record's data path and counter,
// the setup file's text, history.dat's days with the last one's counter, laston.dat's callers.
struct BbsContents {
  std::string data_path = "DATA\\";
  uint32_t system_counter = 77;
  std::string setup = "The Sysop\r\nThe Moon\r\n";
  int days = 3;
  uint16_t day_counter = 41;
  int callers = 4;
};

// The bytes of the four files, for the test to compare against.
struct BbsImages {
  std::string system, setup, history, laston;
};
BbsImages bbs_images(const BbsContents& contents);

// <temp>/RG, the current directory while the tree stands, and <temp>/RG/DATA, both empty until
// files are put.
struct BbsTree {
  TempDir dir{};
  std::string main_dir, data_dir;
  char saved_cwd[1024] = {};
  NameCase names = NameCase::exact;

  // Makes the scratch directory, RG and RG/DATA, and enters RG. Returns "" or what failed.
  std::string enter();
  // Goes back to the directory entered from and removes the whole tree.
  void leave();

  // The file's own name in this tree's spelling: "laston.dat" or "LASTON.DAT".
  std::string leaf(BbsFile f) const;
  // Its name relative to the main directory: "renegade.dat", "DATA/laston.dat".
  std::string name(BbsFile f) const;
  // Its whole path.
  std::string path(BbsFile f) const;

  void put(BbsFile f, const std::string& bytes) const;
  // The whole file, or "" when it cannot be read.
  std::string get(BbsFile f) const;
  // Removes the file, in this tree's spelling.
  void remove(BbsFile f) const;
  // Writes all four files from contents; returns what was written.
  BbsImages put_all(const BbsContents& contents = {}) const;
};

}  // namespace testing_support
