#pragma once

#include <cstdint>
#include <optional>

// The command numbers the frame's menus, accelerator keys and icon buttons send.
namespace cmd {
constexpr int back = 5;
constexpr int leftarrow = 8;
constexpr int openftp = 9;
constexpr int opengopher = 10;
constexpr int openinbox = 11;
constexpr int openmail = 12;
constexpr int save = 13;
constexpr int print = 14;
constexpr int exit = 15;
constexpr int find = 16;
constexpr int next = 17;
constexpr int previous = 18;
constexpr int modify = 19;
constexpr int reply = 20;
constexpr int followup = 21;
constexpr int join = 22;
constexpr int junk = 23;
constexpr int unjoin = 24;
constexpr int write = 25;
constexpr int create = 26;
constexpr int top = 27;
constexpr int go = 28;
constexpr int newsgroup = 29;
constexpr int who = 30;
constexpr int message = 31;
constexpr int manual = 32;
constexpr int shorthelp = 33;
constexpr int describe = 34;
constexpr int about = 35;
constexpr int rightarrow = 38;
constexpr int newwindow = 39;
constexpr int forward = 40;
constexpr int remove = 41;
constexpr int search = 42;
constexpr int leave = 43;
constexpr int select = 44;
constexpr int lineup = 45;
constexpr int linedown = 46;
constexpr int choose = 47;
constexpr int download = 48;
constexpr int pageup = 49;
constexpr int interrupt = 50;
constexpr int config = 51;
constexpr int escape = 52;
}

// The op code the frame stores for a menu or accelerator command number;
// nothing for numbers no handler takes (the dialogs and "&New" are handled
// by the frame itself).
std::optional<std::int16_t> frameop(int number);
// The icon buttons' own mapping, which differs from the frame's on purpose:
// "Mail" composes, "Help" opens the online help, "Info" describes.
std::optional<std::int16_t> buttonop(int number);
