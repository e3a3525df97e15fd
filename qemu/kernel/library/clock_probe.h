// A probe of the machine's clock, run after the call script through the logged port functions
// (filed under the step after the script's last), so that the log shows the emulator's timer
// and display status over more of their cycles than the library's delays and its one status
// wait reach: timer 2 as a square wave of an even and of an odd reload, each latched and read
// with port 0x61 through several reloads, then input status 1 read through more than a frame.
// The comparison predicts each of these reads from the time stamps logged with them, as it
// does the script's.
#pragma once

namespace ruziru_qemu {

void RunClockProbe();

}  // namespace ruziru_qemu
