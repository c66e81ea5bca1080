#pragma once

#include "publish/core/uPublishCommand.h"

#include <sstream>
#include <string>
#include <vector>

/// What quorvel-publish said and returned for a command line, run in this process.
struct TCommandRun {
    int Status;
    std::string Out, Err;
};

inline TCommandRun RunCommand(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = RunPublishCommand(arguments, out, err, false);
    return {status, out.str(), err.str()};
}
