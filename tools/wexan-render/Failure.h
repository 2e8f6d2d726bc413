#pragma once
// An error the tool reports as one line on stderr before it exits with the given code
// (2 for a command line it refuses, 1 for anything that goes wrong afterwards).
#include <stdexcept>
#include <string>

namespace render {

struct Failure : std::runtime_error
{
  explicit Failure(const std::string& message, int exitCode = 1) : std::runtime_error(message), code(exitCode) {}
  int code;
};

}  // namespace render
