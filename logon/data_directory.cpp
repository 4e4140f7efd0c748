/*
 * Makes the DOS name first and looks up its directory second, so a name that cannot be made
 * returns before host_name or directory is written.
 */
#include "logon/data_directory.h"

#include <cstring>

#include "runtime/dos_name.h"

namespace logon {

int16_t look_up_data_directory(const SystemRecord& system, const char* file, runtime::Text& name,
                               char (&host_name)[256], char* directory, size_t n, int* held,
                               runtime::OpenAccount* account) {
  if (!data_file_name(system, file, name)) return data_file_unnamed;
  std::memcpy(host_name, name.chars, name.length);
  // The 256-byte buffer has room for 255 characters and this terminator.
  host_name[name.length] = '\0';
  size_t file_at = 0;
  return runtime::resolve_dos_directory(host_name, directory, n, &file_at, held, account);
}

}  // namespace logon
