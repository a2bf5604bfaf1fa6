#include "tty/ttydialogs.h"

#include <array>
#include <cctype>
#include <ostream>
#include <vector>

#include "tty/commandline.h"
#include "tty/screen.h"
#include "tty/textlayout.h"

namespace {

std::string lowered(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A prompt made of a label and the value that an empty answer keeps.
std::string labelled(std::string_view label, std::string_view value)
{
    std::string out(label);
    // Blanks at the end go first, so the punctuation test sees the last real character. "Port: "
    // with 70 gives "Port: [70] ", and "Name" with x gives "Name [x]: ".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    bool punctuated = !out.empty() && (out.back() == ':' || out.back() == '?');
    if (!value.empty()) {
        out += " [";
        out += value;
        out += ']';
    }
    if (!punctuated)
        out += ':';
    out += ' ';
    return out;
}

// Each label belongs to the HostFields entry with the same index, so the order must match and this
// array must be at least as long.
constexpr std::array<const char*, 16> hostlabels{
    "Initial Host:", "Port:", "Initial Path:", "NNTP Host:",    "Alias Host:",   "Port:",
    "Help Host:",    "Port:", "Help Path:",    "Account Host:", "Port:",         "Mail Host:",
    "Port:",         "Mail Path:", "Firewall Host:", "Port:",
};

}

TtyDialogs::Read TtyDialogs::ask(const std::string& prompt, std::string& line, bool hidden)
{
    if (m_keys.ended())
        return Read::end;
    // A status on screen stays readable above the question.
    m_screen.keeptransient();
    std::ostream& out = m_screen.out();
    bool interrupted = false;
    Read r;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is seen.
        Quiet quiet(hidden ? m_keys.echofd() : -1);
        r = m_keys.readline(m_screen.safe(prompt), line, interrupted);
        if (hidden)
            m_keys.wipeconsumed();
        // With echo off the terminal did not show the Enter key either, so the line is ended here.
        if (quiet.active())
            out << '\n';
    }
    if (!m_keys.interminal()) {
        // What a terminal would have echoed, so a transcript reads as a session.
        if (r == Read::line && !hidden)
            out << line;
        out << '\n';
    } else if (interrupted) {
        out << '\n';
    }
    out.flush();
    m_screen.setprinted();
    return r;
}

TtyDialogs::Read TtyDialogs::asktext(std::string& text)
{
    for (;;) {
        std::string line;
        Read r = ask("", line);
        if (r != Read::line)
            return r;
        if (line == ".")
            return Read::line;
        // A lone "." ends the text, so ".." stands for a line holding just that; "..." is kept as
        // it is.
        text += line == ".." ? "." : line;
        text += '\n';
    }
}

bool TtyDialogs::askline(const String& prompt, String& value)
{
    std::string line;
    if (ask(labelled(prompt.str(), value.str()), line) != Read::line)
        return false;
    if (!line.empty())
        value = String(line);
    return true;
}

int TtyDialogs::form(const String& title, Form& form)
{
    m_screen.print() << m_screen.safe(title.str()) << '\n';
    for (const String& line : form.lines)
        m_screen.out() << m_screen.safe(line.str()) << '\n';
    std::size_t count = form.fields.size();
    bool hastext = form.hastextfield();
    std::string body;
    if (hastext) {
        FrontEnd::loadformtext(*form.fields.back().value, body);
        if (!body.empty() && body.back() != '\n')
            body += '\n';
    }
    std::vector<String> values;
    // What was typed into a hidden field does not outlive the form here.
    struct HiddenValues {
        std::vector<String>& values;
        const Form& form;
        ~HiddenValues()
        {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (form.fields[i].hidden)
                    wipe(values[i].str());
        }
    } hiddenvalues{values, form};
    for (std::size_t i = 0; i + (hastext ? 1 : 0) < count; ++i) {
        const FormField& field = form.fields[i];
        std::string line;
        std::string shown = field.hidden ? std::string() : field.value->str();
        Read r = ask(labelled(form.visiblelabel(i).str(), shown), line, field.hidden);
        if (r == Read::line)
            values.push_back(line.empty() ? *field.value : String(line.substr(0, 98)));
        if (field.hidden)
            wipe(line);
        if (r != Read::line)
            return 0;
    }
    bool chosen = form.chosen && *form.chosen;
    if (form.chosen && askyes(form.choice.str() + "?", chosen) != Read::line)
        return 0;
    if (hastext) {
        m_screen.print() << m_screen.safe(form.visiblelabel(count - 1).str()) << '\n' << m_screen.safe(body)
                         << "(End the text with a line holding only \".\"; Esc cancels.)\n";
        if (asktext(body) != Read::line)
            return 0;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        *form.fields[i].value = values[i];
    if (form.chosen)
        *form.chosen = chosen;
    if (hastext)
        FrontEnd::storeformtext(*form.fields.back().value, body);
    return 1;
}

TtyDialogs::Read TtyDialogs::askyes(const std::string& question, bool& yes)
{
    std::string line;
    Read r = ask(question + " (y/n) ", line);
    std::string answer = lowered(trimmed(line));
    yes = r == Read::line && (answer == "y" || answer == "yes");
    return r;
}

bool TtyDialogs::confirm(const String& question)
{
    bool yes = false;
    askyes(question.str(), yes);
    return yes;
}

CertChoice TtyDialogs::certificate(const CertQuestion& question)
{
    String text = question.text();
    text.str().erase(text.str().find('\r'), 1);
    m_screen.print() << m_screen.safe(text.str()) << '\n';
    std::string line;
    if (ask("Refuse, accept Once, or Accept and remember? (r/o/a) ", line) != Read::line)
        return CertChoice::refuse;
    std::string answer = lowered(trimmed(line));
    if (answer == "o" || answer == "once")
        return CertChoice::once;
    if (answer == "a" || answer == "accept")
        return CertChoice::remember;
    return CertChoice::refuse;
}

void TtyDialogs::message(const String& text)
{
    m_screen.error(oneline(text.str()));
}

bool TtyDialogs::savedialog(String& name)
{
    std::string prompt = name.empty() ? "File Save As: " : "File Save As [" + name.str() + "]: ";
    std::string line;
    if (ask(prompt, line) != Read::line)
        return false;
    // An answer of blanks alone counts as empty and keeps the name, so true can come back with
    // name still empty.
    std::string_view path = trimmed(line);
    if (!path.empty())
        name = String(std::string(path));
    return true;
}

StartupChoice TtyDialogs::startupform()
{
    m_screen.print() << "Startup\nWelcome to Morlo!\n";
    for (;;) {
        std::string line;
        // The end of input has to leave the loop, as ask() would answer end again on every turn.
        if (ask("Login, Public, Config or Quit [Login]: ", line) != Read::line)
            return StartupChoice::quit;
        std::string answer = lowered(trimmed(line));
        if (answer.empty() || answer == "l" || answer == "login")
            return StartupChoice::login;
        if (answer == "p" || answer == "public")
            return StartupChoice::publicuse;
        if (answer == "c" || answer == "config")
            return StartupChoice::config;
        if (answer == "q" || answer == "quit")
            return StartupChoice::quit;
        m_screen.print() << "Please answer Login, Public, Config or Quit.\n";
    }
}

void TtyDialogs::configdialog(const std::function<void()>& hosts)
{
    m_screen.print() << "Configuration\nMorlo Configuration Options\n";
    for (;;) {
        std::string line;
        if (ask("Hosts, Ok or Cancel [Ok]: ", line) != Read::line)
            return;
        std::string answer = lowered(trimmed(line));
        // After hosts() the question is asked again. Ok and Cancel end the dialog alike, since
        // nothing is held back here for Ok to store.
        if (answer == "h" || answer == "hosts")
            hosts();
        else if (answer.empty() || answer == "o" || answer == "ok" || answer == "c" || answer == "cancel")
            return;
        else
            m_screen.print() << "Please answer Hosts, Ok or Cancel.\n";
    }
}

bool TtyDialogs::hostsdialog(HostFields& fields)
{
    m_screen.print() << "Morlo Hosts\n";
    HostFields edited = fields;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        std::string line;
        if (ask(labelled(hostlabels[i], edited[i].str()), line) != Read::line)
            return false;
        if (!line.empty())
            edited[i] = String(line.substr(0, 99));
    }
    fields = edited;
    return true;
}
