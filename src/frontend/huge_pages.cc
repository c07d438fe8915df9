#include "frontend/huge_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

constexpr const char *TUNABLE = "glibc.malloc.hugetlb=1";

// True when the kernel gives huge pages only to memory that asks for them.
bool HugePagesOnRequest() {
  std::FILE *file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (!file) return false;
  char mode[128] = {};
  const bool read = std::fgets(mode, sizeof mode, file) != nullptr;
  std::fclose(file);
  return read && std::strstr(mode, "[madvise]") != nullptr;
}

bool EnvironmentHolds(const char *name, const char *text) {
  const char *value = std::getenv(name);
  return value && std::strstr(value, text);
}

}  // namespace

void RestartWithHugePages(char **argv) {
#if defined(__linux__) && defined(__GLIBC__)
  if (std::getenv("TARVIK_SMALL_PAGES") || EnvironmentHolds("GLIBC_TUNABLES", "glibc.malloc.hugetlb") ||
      EnvironmentHolds("LD_PRELOAD", "vgpreload") || !HugePagesOnRequest())
    return;
  const char *others = std::getenv("GLIBC_TUNABLES");
  const std::string before = others ? others : "";
  const std::string tunables = before.empty() ? TUNABLE : before + ":" + TUNABLE;
  if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not restarted: go on as the program is, its environment as it was.
  if (others)
    setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}
