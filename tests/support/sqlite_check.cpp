/*
 * Runs SQLite's integrity check on a file and returns its first row or the error message.
 */
#include "support/sqlite_check.h"

#include <sqlite3.h>

namespace prowl::test {

std::string integrityCheck(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  // Without SQLITE_OPEN_CREATE a missing file fails here instead of passing as a new, empty
  // database.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    else
      verdict = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
  }
  // Even a failed open can leave a handle to release.
  sqlite3_close(db);
  return verdict;
}

}  // namespace prowl::test
