// Logging side of the console: console_log writes to standard output and keeps
// each message as a line of the output list. Called from every subsystem
// through engine_hooks; costs one small heap node per message.
#include "shell/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>


consolelinerec* consoleoutput = nullptr;
consolelinerec* consolescroll = nullptr;
int32_t consolepagelines = 0;

namespace {
int outputcount = 0;
}

void console_log_text(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
    // The list keeps the first 69 characters of the message, as formatted
    // into a 512-byte buffer.
    char buf[512];
    snprintf(buf, sizeof buf, "%s", text);
    auto* node = static_cast<consolelinerec*>(calloc(1, sizeof(consolelinerec)));
    if (!node) return;   // the log line on standard output is enough
    memcpy(node->text, buf, strnlen(buf, CONSOLELINECHARS - 1));   // the node is zeroed, so it ends in 0
    node->older = consoleoutput;
    node->newer = nullptr;
    bool follow = consolescroll == consoleoutput;
    if (consoleoutput) consoleoutput->newer = node;
    consoleoutput = node;
    if (follow) consolescroll = node;
    outputcount++;
}

void console_clear_output() {
    while (consoleoutput) {
        consolelinerec* older = consoleoutput->older;
        free(consoleoutput);
        consoleoutput = older;
    }
    consolescroll = nullptr;
    outputcount = 0;
}

int console_output_count() { return outputcount; }
