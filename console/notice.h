// The completion notice: one row in the application's "BuckSlips" table that tells the
// chosen administrator how the run went.
#pragma once

#include "console/run_state.h"

namespace orv {

// Stores the notice through NoticeQuery on the run's Connection and writes the console
// line "Buckslip Sent."; when it cannot (no connection, a missing table, a refused
// insert) writes "Buckslip NOT Sent." and the reason instead. Returns the reason the
// notice was not stored, empty when it was. Never raises.
std::string SendBuckslip(RunState& state);

// Writes the console lines of a notice that was not stored, "Buckslip NOT Sent." and
// "### <reason>", and returns reason.
std::string NoticeNotSent(const std::string& reason);

}  // namespace orv
