// The transport's log lines captured for the network tests: construct one,
// read `net_logged`; the engine's default log comes back at its end.
#pragma once
#include <string>

#include "engine_hooks.h"

inline std::string net_logged;

struct NetLogCapture {
    NetLogCapture() {
        net_logged.clear();
        engine_hooks h{};
        h.log = [](const char* text) { net_logged += text; };
        engine_set_hooks(h);
    }
    ~NetLogCapture() { engine_reset_hooks(); }
};
