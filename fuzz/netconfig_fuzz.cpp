// libFuzzer target: the network configuration file on arbitrary bytes, parsed
// as both transports parse it. Every value kept must be within its limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine_hooks.h"
#include "net/netconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
        return true;
    }();
    (void)quiet;
    for (netconfig_flavour f : {netconfig_flavour::udp, netconfig_flavour::enet}) {
        std::string text(reinterpret_cast<const char*>(data), size);
        netconfig c;
        parse_net_config(text.data(), &c, f);
        if (c.allowedcount < 0 || c.allowedcount > NET_MAX_ALLOWED) abort();
        if (c.broadcastcount < 0 || c.broadcastcount > NET_MAX_BROADCAST) abort();
        if (c.mode < NETMODE_PEER || c.mode > NETMODE_CLIENT) abort();
    }
    std::string one(reinterpret_cast<const char*>(data), size);
    uint32_t a;
    uint16_t p;
    parse_ip_port(one.c_str(), &a, &p);
    return 0;
}
