// The network configuration file's tokenizer, address parser and keyword
// parser. Called by the UDP and ENet start-ups (udpnet.cpp, enetnet.cpp).
#include "net/netconfig.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cache1d.h"
#include "engine_hooks.h"

// Turns the text of a network configuration file into a netconfig. read_net_config_file loads the
// text, then parse_net_config walks it as keyword and value pairs, using this tokenizer. Tokens
// are cut out in place and point into the text, so it must be writable, outlive them and be parsed
// only once. Addresses go through parse_ip_port, which reads dotted numbers and looks up no names.
// A bad value is logged and skipped, so the setting keeps what it held before.
char* next_config_token(char** cursor) {
    char* p = *cursor;
    if (!p) return nullptr;
    while (*p && isspace((unsigned char)*p)) p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* start = p;
    while (*p && !isspace((unsigned char)*p)) p++;
    if (*p) *p++ = 0;
    *cursor = p;
    return start;
}

const char* format_ipv4(uint32_t a, int slot) {
    // Sixteen bytes hold the longest address, 15 characters, and its NUL. A later call with the
    // same slot overwrites the text, so two addresses in one message need different slots.
    static char text[2][16];
    char* t = text[slot & 1];
    snprintf(t, sizeof text[0], "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return t;
}

namespace {
// A run of 1..5 decimal digits with a value up to `limit`; advances `p`.
bool read_number(const char*& p, uint32_t limit, uint32_t* out) {
    uint32_t v = 0;
    int digits = 0;
    while (isdigit((unsigned char)*p)) {
        // Stopping at five digits keeps v at 99999 or less, so it cannot overflow. Leading zeros
        // count as digits: "000255" is refused.
        if (++digits > 5) return false;
        v = v * 10 + uint32_t(*p - '0');
        p++;
    }
    if (!digits || v > limit) return false;
    *out = v;
    return true;
}
}  // namespace

int parse_ip_port(const char* text, uint32_t* address, uint16_t* port) {
    const char* colon = strchr(text, ':');
    size_t hostlen = colon ? size_t(colon - text) : strlen(text);
    char host[64];
    // A host part of 64 characters or more is refused before the copy, which leaves room for the
    // NUL.
    bool ok = hostlen < sizeof host;
    uint32_t a = 0;
    if (ok) {
        memcpy(host, text, hostlen);
        host[hostlen] = 0;
        if (strcasecmp(host, "any") != 0) {
            const char* p = host;
            for (int i = 0; i < 4 && ok; i++) {
                uint32_t part;
                if (i > 0 && *p++ != '.') ok = false;
                else if (!read_number(p, 255, &part)) ok = false;
                else a = (a << 8) | part;
            }
            if (*p) ok = false;
        }
    }
    if (!ok) {
        console_log("\"%s\" is not a valid IP address.\n", text);
        return 0;
    }
    uint32_t pt = NET_DEFAULT_PORT;
    if (colon) {
        const char* p = colon + 1;
        if (strcasecmp(p, "any") == 0) pt = 0;
        else {
            // The decimal value as atoi reads it (trailing text ignored), but
            // never one that does not fit a port.
            long v = strtol(p, nullptr, 10);
            // A port without leading digits, such as ":abc", reads as 0 and passes, the same
            // result as ":any".
            if (v < 0 || v > 65535) {
                console_log("\"%s\" is not a valid port.\n", text);
                return 0;
            }
            pt = uint32_t(v);
        }
    }
    *address = a;
    *port = uint16_t(pt);
    // The outputs are written only once both parts are accepted, so after a 0 the caller must not
    // use them.
    return 1;
}

void parse_net_config(char* text, netconfig* c, netconfig_flavour flavour) {
    char* cursor = text;
    static const char* const keywords[] = {"interface", "mode", "broadcast", "allow"};
    while (char* tok = next_config_token(&cursor)) {
        bool known = false;
        for (const char* k : keywords) known = known || strcasecmp(tok, k) == 0;
        if (!known) {
            console_log("bogus token! [%s]\n", tok);
            continue;
        }
        char* value = next_config_token(&cursor);
        if (!value) {
            console_log("bogus token! [%s]\n", tok);
            break;
        }
        if (strcasecmp(tok, "interface") == 0) {
            uint32_t a;
            uint16_t p;
            if (parse_ip_port(value, &a, &p)) {
                c->interface = {a, p};
                console_log("Interface %s:%d chosen.\n", format_ipv4(a), p);
            } else console_log("bogus token! [%s]\n", value);
        } else if (strcasecmp(tok, "mode") == 0) {
            if (strcasecmp(value, "server") == 0) c->mode = NETMODE_SERVER;
            else if (strcasecmp(value, "client") == 0) c->mode = NETMODE_CLIENT;
            else if (strcasecmp(value, "peer") == 0) c->mode = NETMODE_PEER;
            else {
                console_log("bogus token! [%s]\n", value);
                continue;
            }
            console_log("You want to be in [%s] mode\n", value);
        } else if (strcasecmp(tok, "broadcast") == 0) {
            const char* p = value;
            uint32_t n;
            if (!read_number(p, 99999, &n) || *p) {
                console_log("bogus token! [%s]\n", value);
                continue;
            }
            // Counts above the limit are lowered, not refused: 20 becomes 15. ENet checks the
            // value in the same way but does not store it.
            if (n > uint32_t(NET_MAX_BROADCAST)) {
                console_log("WARNING: Too many broadcast players.\n");
                n = NET_MAX_BROADCAST;
            }
            if (flavour == netconfig_flavour::udp) c->broadcastcount = int32_t(n);
        } else {
            uint32_t a;
            uint16_t p;
            if (!parse_ip_port(value, &a, &p)) {
                console_log("bogus token! [%s]\n", value);
                continue;
            }
            // Checked before the count grows, so the index stays inside both tables. Further
            // addresses are dropped, but later keywords are still read.
            if (c->allowedcount >= NET_MAX_ALLOWED) {
                console_log("WARNING: Too many allowed IP addresses.\n");
                if (flavour == netconfig_flavour::udp) console_log("bogus token! [%s]\n", value);
                continue;
            }
            int i = c->allowedcount++;
            c->allowed[i] = {a, p};
            const char* colon = strchr(value, ':');
            size_t n = colon ? size_t(colon - value) : strlen(value);
            // Only the host part is kept, without the port. The cut leaves a byte for the NUL.
            if (n >= sizeof c->allowedtext[i]) n = sizeof c->allowedtext[i] - 1;
            memcpy(c->allowedtext[i], value, n);
            c->allowedtext[i][n] = 0;
            if (flavour == netconfig_flavour::enet)
                console_log("Adding: %s:%d to the list of allowed addresses.\n", format_ipv4(a), p);
        }
    }
}

int read_net_config_file(const char* name, std::string* text) {
    int slot = file_open(name, 0);
    if (slot < 0) {
        console_log("ERROR: Failed to open config file [%s].\n", name);
        return 0;
    }
    int32_t len = file_length(slot);
    text->assign(len > 0 ? size_t(len) : 0, '\0');
    int32_t got = len > 0 ? file_read(slot, text->data(), len) : 0;
    file_close(slot);
    // Tested after the close, so a failed read does not keep the slot open. An empty file passes
    // with empty text, while a short read returns 0.
    if (len < 0 || got != len) return 0;
    // Tokens end at NUL too: a stray NUL byte must not hide the rest.
    for (char& ch : *text)
        if (ch == 0) ch = ' ';
    return 1;
}
