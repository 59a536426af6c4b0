/*
 * Runs a command file by turning the optional mode keyword into two flag changes, resolving the
 * file name to a path and passing all of it to push_command_file. The keyword is checked first, so
 * a bad mode fails before the file is looked at.
 */
#include "util/command_file_command.h"

#include <cstdint>
#include <string>

#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/interpreter.h"
#include "interp/sources.h"

namespace zv::util {

using interp::CommandContext;
using interp::CommandResult;

namespace {

// The mode's flag changes as -1 unchanged, 0 cleared, 1 set.
struct FileKeyword {
    const char* name;
    int8_t quiet;
    int8_t echo;
};

// Q sets and V clears quiet; E sets and N clears echo. A pair has a row for either order, so QN
// and NQ both give quiet 1, echo 0.
constexpr FileKeyword kFileKeywords[] = {
    {"Q", 1, -1}, {"V", 0, -1}, {"E", -1, 1}, {"N", -1, 0}, {"QN", 1, 0}, {"NQ", 1, 0},
    {"QE", 1, 1}, {"EQ", 1, 1}, {"VN", 0, 0}, {"NV", 0, 0}, {"VE", 0, 1}, {"EV", 0, 1},
};

enum CommandFileArg { kCommandFileName, kCommandFileKeyword, kCommandFileArgs };

CommandResult cmd_command_file(CommandContext& ctx) {
    interp::Interpreter& in = ctx.interp;
    const interp::ParsedArg& name = ctx.named(kCommandFileName);
    const interp::ParsedArg& keyword = ctx.named(kCommandFileKeyword);
    // Without a keyword both flags stay at -1, unchanged.
    int8_t quiet = -1;
    int8_t echo = -1;
    if (keyword.kind != interp::kAbsent) {
        const FileKeyword* change = interp::find_keyword(in, keyword.text, kFileKeywords);
        if (!change) return CommandResult::kFailed;
        quiet = change->quiet;
        echo = change->echo;
    }
    std::string path;
    if (!interp::file_name(in, name, path)) return CommandResult::kFailed;
    if (!interp::push_command_file(in, path, name.text, quiet, echo)) return CommandResult::kFailed;
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kCommandFileCommand{'@', false, cmd_command_file, "Fk",
                                                        "@<file>,<mode>  run a command file"};
static_assert(interp::spec_positions(kCommandFileCommand.spec) == kCommandFileArgs);

}  // namespace zv::util
