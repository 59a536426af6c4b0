#include "interp/file_names.h"

#include <cstdio>
#include <cstring>

#include "interp/args.h"
#include "interp/error_report.h"
#include "platform/environment.h"

namespace zv::interp {

bool file_name(Interpreter& in, const ParsedArg& arg, std::string& name) {
    if (arg.kind == kString) {
        name.assign(arg.data, arg.value);
        // The system would open the name only up to the zero byte: some
        // other file than the one typed.
        if (name.find('\0') != std::string::npos) {
            command_error(in, arg.text, "FILE NAME HOLDS A ZERO BYTE\a\n");
            return false;
        }
    } else {
        name = arg.text;
    }
    if (name.compare(0, 2, "~/") == 0) {
        std::string home = platform::home_directory();
        if (home.empty()) {
            command_error(in, arg.text, "HOME DIRECTORY NOT KNOWN\a\n");
            return false;
        }
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        name.replace(0, home == "/" ? 2 : 1, home);
    }
    return true;
}

std::string typed_form(const std::string& name) {
    bool plain = true;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == ',' || c == '"' || c == '\\') plain = false;
    if (plain) return name;
    std::string out = "\"";
    for (unsigned char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < ' ' || c >= 0x7F) {
            // The line editor takes no control bytes and none from 80h up.
            // Always two digits, so a hex digit after it stays text.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace zv::interp
