// Linked into every test program: tests run headless unless a test chooses
// otherwise, and they know where the build's programs are.
#include <cstdlib>

namespace {
struct headless_environment {
    headless_environment() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("VASK_BIN_DIR", VASK_BIN_DIR, 0);
        setenv("VASK_SOURCE_DIR", VASK_SOURCE_DIR, 0);
    }
} headless_environment_instance;
}  // namespace
