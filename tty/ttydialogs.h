#pragma once

#include <functional>
#include <string>

#include "engine/frontend.h"
#include "tty/keyinput.h"

class Screen;

// The front end's dialogs, asked line by line: each prints its title, then
// asks its fields in turn; an empty answer keeps the value shown in brackets.
class TtyDialogs {
public:
    TtyDialogs(Screen& screen, KeyInput& keys) : m_screen(screen), m_keys(keys) {}

    bool askline(const String& prompt, String& value);
    int form(const String& title, Form& form);
    bool confirm(const String& question);
    void message(const String& text);
    bool savedialog(String& name);
    StartupChoice startupform();
    void configdialog(const std::function<void()>& hosts);
    bool hostsdialog(HostFields& fields);
    // Anything but "o" or "a" refuses.
    CertChoice certificate(const CertQuestion& question);

private:
    using Read = KeyInput::Read;

    // Prints the prompt and reads one line; Esc alone or Ctrl+C is cancel.
    Read ask(const std::string& prompt, std::string& line, bool hidden = false);
    // Reads the lines of a multi-line text up to a line holding only ".".
    Read asktext(std::string& text);
    // A y/n question: yes only for "y" or "yes".
    Read askyes(const std::string& question, bool& yes);

    Screen& m_screen;
    KeyInput& m_keys;
};
