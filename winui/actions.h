#pragma once

#include <QKeyCombination>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The command numbers the frame's menu items, accelerator keys and icon buttons carry.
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
constexpr int tabs = 53;
constexpr int bookmark = 54;
constexpr int bookmarks = 55;
constexpr int history = 56;
constexpr int moveup = 57;
constexpr int movedown = 58;
constexpr int exportmarks = 59;
constexpr int importmarks = 60;
constexpr int arrangeicons = 24335;
constexpr int tile = 24336;
constexpr int cascade = 24337;
constexpr int closeall = 24338;
}

// Where an action shows: a popup of the menu bar (fileopen is the "&Open"
// submenu of "&File"), nowhere but its keys, or only on the icon bar.
enum class Place { file, fileopen, edit, object, locations, people, view, window, help, keys, bar };

// What an action does besides storing its op code.
enum class Handler {
    store, newwindow, about, windowhelp, config, interrupt, tabs, tile, cascade, closeall, arrangeicons
};

// One action of the frame, as one Qt action carries it: the menu text, the
// accelerator keys (the first is the one a menu shows), the icon bar label
// and icon with its place on the bar (0: not on the bar), the command number
// and the op code it stores (none: the number reaches no handler). A row
// without text in a popup is a separator. An action that can never do what
// its text says (in this system no server offers it) is always greyed and
// says why in its tip and in the window's help.
struct ActionDef {
    Place place;
    const char* text;
    std::vector<QKeyCombination> keys;
    const char* label;
    const char* icon;
    int slot;
    int number;
    std::optional<std::int16_t> code;
    Handler handler = Handler::store;
    const char* why = nullptr;
};

// Every action in menu order: each popup's items in the order they show.
std::span<const ActionDef> actiontable();
// The actions on the icon bar in the order of their buttons.
std::vector<const ActionDef*> barorder();
