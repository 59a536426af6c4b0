#include "main/startup.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "interp/args.h"
#include "interp/sources.h"
#include "main/command_loop.h"
#include "main/session.h"
#include "platform/environment.h"
#include "units/config.h"
#include "units/config_file.h"
#include "util/help_command.h"

namespace zv::app {

namespace {

// Cuts a "/n" (or, when there is none, a "/N") that stands alone out of the
// ZARVO text; only the first occurrence is looked at.
bool take_switch(std::string& text) {
    std::size_t at = text.find("/n");
    if (at == std::string::npos) at = text.find("/N");
    if (at == std::string::npos) return false;
    bool alone_before = at == 0 || interp::is_whitespace(text[at - 1]);
    bool alone_after = at + 2 == text.size() || interp::is_whitespace(text[at + 2]);
    if (!alone_before || !alone_after) return false;
    text.erase(at, 2);
    return true;
}

}  // namespace

int run(Session& session, const char* program, std::vector<std::string> words) {
    console::Console& con = session.console;
    console::console_setup(con);
    console::console_print(con, "Zarvo Interactive Control Program, Version 2.9\nType h for Help\n\n");
    util::remember_program_path(session.states.get<util::UtilityState>().help, program);

    const char* zarvo = platform::get_env("ZARVO");
    if (!zarvo) zarvo = "";
    while (interp::is_whitespace(*zarvo)) ++zarvo;
    std::string zarvo_text = zarvo;
    // For make and scripts: unset, empty or "0" keeps the status at 0.
    const char* zvstatus = platform::get_env("ZVSTATUS");
    session.status_tells_failure = zvstatus && *zvstatus && std::strcmp(zvstatus, "0") != 0;

    units::Config& cfg = session.config;
    units::set_defaults(cfg);

    std::vector<std::string> arguments;
    bool no_config = take_switch(zarvo_text);
    bool switch_removed = false;
    for (std::string& word : words) {
        if (!switch_removed && strcasecmp(word.c_str(), "/n") == 0) {
            switch_removed = true;
            continue;
        }
        arguments.push_back(std::move(word));
    }
    if (!no_config && !switch_removed) units::load_configuration(cfg, session.driver, session.interp);

    interp::set_startup_texts(session.interp, zarvo_text.c_str(), std::move(arguments));
    interp::CommandResult quit_code = command_loop(session);
    // A run whose output failed saves nothing: it was ended, and no one saw
    // its question.
    con.terminal.flush();
    const int output_error = con.terminal.output_error();
    if (output_error) quit_code = interp::CommandResult::kQuitNoSave;
    // Settings that could not be saved are lost: the run failed.
    if (!units::update_configuration(cfg, con, quit_code)) session.any_command_failed = true;

    console::console_restore(con);
    // A reader that has gone ends the run quietly, as QN would.
    if (output_error && output_error != EPIPE) {
        std::fprintf(stderr, "zv: cannot write standard output: %s\n", std::strerror(output_error));
        session.any_command_failed = true;
    }
    return session.status_tells_failure && session.any_command_failed ? 1 : 0;
}

}  // namespace zv::app
