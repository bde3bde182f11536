#pragma once
// The POSIX calls the shared test helpers make, for the Windows build of the
// tests: mapped onto the C runtime. Included before every source file.

#ifdef __cplusplus
#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

inline char* mkdtemp(char* pattern) {
  // _mktemp_s replaces the trailing X characters with a name not in use yet.
  if (_mktemp_s(pattern, strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) {
    return nullptr;
  }
  return pattern;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) {
    return 0;
  }
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
#endif
