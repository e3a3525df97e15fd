// The arguments of the commands that ask for a mode as the display driver does:
// MODE [--pitch N] [--conservative] [--reserve LINES BYTES].
#pragma once

#include <optional>
#include <string>

#include "arg_parser.h"
#include "command.h"
#include "ruziru/ruziru.h"
#include "session.h"

namespace tool {

struct ModeArguments {
    ModeRequest request;
    std::optional<ReservationRecord> reservation;
};

// Declares the arguments on the command's parser and parses them.
ModeArguments ParseModeArguments(ArgParser& parser);

// SetMemoryReservation when the arguments ask for one; the line that reports it, or nothing.
std::string ApplyReservation(Session& session, const ModeArguments& arguments);

}  // namespace tool
