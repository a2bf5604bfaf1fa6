#pragma once

// The user's Cancel: the wait window's button, the Interrupt command and
// Ctrl+C all press it; every wait on the network and every long loop asks it.
// It stays pressed for the rest of the command it interrupted, so nothing
// later in that command starts a fresh transfer, and the engine resets it when
// it takes the next command (FrontEnd::waitforcommand, the only reset outside
// the tests).
namespace cancel {

// Safe to call from a signal handler.
void press() noexcept;
bool pressed() noexcept;

// A code that has told the user of the Cancel and keeps what arrived as the
// command's result (a menu cut short) answers it; the Cancel still stands
// for every later wait of the command. A later press is unanswered again.
void answer() noexcept;
// Pressed and not answered: what a caller asks that throws the command's
// result away on Cancel.
bool unanswered() noexcept;

// For the engine's wait for a command, and for tests between their cases.
void reset() noexcept;

}
