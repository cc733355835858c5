// The network configuration file: a hand-written text of keywords ("interface",
// "mode", "broadcast", "allow") and values, its tokenizer and address parser.
// Called by both transports' start-up; the two differ only in the messages and
// in which values they use, so the parser takes the transport's flavour.
#pragma once
#include <cstdint>
#include <string>

#include "net/mmulti.h"

// Other players a file may name: the address tables hold them plus this machine.
inline constexpr int NET_MAX_ALLOWED = MAXNETPLAYERS - 1;
inline constexpr int NET_MAX_BROADCAST = MAXNETPLAYERS - 1;

enum netlinkmode : int32_t { NETMODE_PEER = 0, NETMODE_SERVER = 1, NETMODE_CLIENT = 2 };
enum class netconfig_flavour { udp, enet };

struct netaddr {
    uint32_t host = 0;   // host byte order, 0 = any
    uint16_t port = 0;
};

struct netconfig {
    netaddr interface{0, NET_DEFAULT_PORT};
    int32_t mode = NETMODE_PEER;
    int32_t broadcastcount = 0;               // other players to find by broadcast (UDP)
    netaddr allowed[NET_MAX_ALLOWED];
    char allowedtext[NET_MAX_ALLOWED][64] = {};   // the address as written (ENet resolves it again)
    int32_t allowedcount = 0;
};

// The next white-space separated token, terminated in place; null at the end.
char* next_config_token(char** cursor);
// "a.b.c.d" or "any", optionally ":port" or ":any". 1 on success, 0 (with its
// message) on failure. Numbers above 255 and ports above 65535 are refused.
int parse_ip_port(const char* text, uint32_t* address, uint16_t* port);
// Parses the whole text (modified in place), printing each keyword's message.
void parse_net_config(char* text, netconfig* config, netconfig_flavour flavour);
// Reads the file through the engine's file layer (a loose file or a group
// member) into `text`. 0 with "ERROR: Failed to open config file [%s].\n" when
// it cannot be opened; 0 quietly when it cannot be read whole.
int read_net_config_file(const char* name, std::string* text);
// "%u.%u.%u.%u", most significant byte first, into a static buffer per call
// site slot (two can be live at once: 0 and 1).
const char* format_ipv4(uint32_t address, int slot = 0);
