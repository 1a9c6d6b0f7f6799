// `furtif play` from the headless program: the window front end (SDL, OpenGL, audio) lives in a
// program of its own beside `furtif`, so that `furtif sim` and every other headless run start
// without loading those libraries. The command line stays the same: `furtif play ...` replaces
// itself with that program, handing it every word as it was typed.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace furtif::app {

// A `play` subcommand that takes every word after it as it stands, for the front end to parse.
CLI::App* addPlayForwarder(CLI::App& app, const std::string& summary);

// Replaces this process with the front-end program `programName`, found beside this program's
// own file, with the same arguments. Returns only when that cannot be done: the message is
// written to `err` and the exit status returned.
int execFrontEnd(const char* programName, char** argv, std::ostream& err);

}  // namespace furtif::app
