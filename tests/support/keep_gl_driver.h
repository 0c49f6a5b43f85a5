#pragma once

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace orvex::test {

// For tests that draw with OpenGL (Mesa under Xvfb). LeakSanitizer looks at exit, after the GL
// library has unloaded Mesa's driver (dri/*_dri.so): what the driver keeps for the whole process
// (128 bytes) is then reached by no pointer, and its allocation stack ends at an address no
// loaded module owns, which no suppression can name. Kept loaded to the end (without the
// sanitizers this does nothing), the driver's own globals still hold it; a real leak of the
// driver's would show with the driver's name. Call once the window has drawn.
inline void keepGlDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace orvex::test
