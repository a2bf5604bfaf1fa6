#include "engine/frontend.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/ending.h"
#include "engine/handoff.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/progress.h"

namespace {

// Borrowed; must be set before the first frontend() call, which dereferences it.
FrontEnd* g_frontend = nullptr;

constexpr char textmarker[] = "<text>";

}

FrontEnd& frontend()
{
    return *g_frontend;
}

void setfrontend(FrontEnd* fe)
{
    g_frontend = fe;
}

int Window::itemforrow(int row) const
{
    return m_menu ? m_menu->itemforrow(row) : -1;
}

int Window::pointat(int row)
{
    if (!m_menu)
        return -1;
    int index = m_menu->itemforrow(row);
    m_menu->setcurrentrow(index);
    return index;
}

int Window::chooserow(int row)
{
    int index = pointat(row);
    if (m_document) {
        m_document->release();
        m_document = nullptr;
    }
    return index;
}

void Window::deletetree()
{
    Node* node = m_menu;
    // Both pointers are cleared before the delete, so a node destructor that looks at this window
    // finds neither menu nor document.
    m_menu = nullptr;
    m_document = nullptr;
    if (!node)
        return;
    while (node->parent() != node)
        node = node->parent();
    delete node;
}

bool Form::hastextfield() const
{
    return !fields.empty() && fields.back().label.find(textmarker) >= 0;
}

String Form::visiblelabel(std::size_t i) const
{
    const String& label = fields[i].label;
    // Six is the length of the marker: "<text>Body" shows as "Body". The first six bytes go even
    // when the marker stands later in the label.
    if (i + 1 == fields.size() && hastextfield())
        return String(label.sub(6));
    return label;
}

Command FrontEnd::waitforcommand(Node*& current)
{
    cancel::reset();
    idle();
    while (m_pending.code() == op::none && !endingrequested()) {
        idle();
        waitevent();
    }
    // A signal that ends the program stands for the user's quit; what it
    // interrupted is over, and the release work must not stop short.
    if (endingrequested())
        cancel::reset();
    Command taken = endingrequested() ? Command(op::quit) : m_pending;
    m_pending = Command();
    busy();

    current = nullptr;
    if (Window* w = activewindow())
        current = w->document() ? w->document() : w->menu();
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(current));
    debug(std::string("current object = ") + address);
    if (current)
        debug("current object = " + current->name().str());
    return taken;
}

void FrontEnd::closeallwindows()
{
    Window* last = nullptr;
    while (Window* w = activewindow()) {
        if (w == last)
            break;
        closewindow(w);
        last = w;
    }
}

// The callable must return a value, which is why callers whose box answers nothing return a dummy
// 0.
template <typename F> auto FrontEnd::modal(F&& show)
{
    idle();
    auto result = show();
    refreshbar();
    busy();
    return result;
}

bool FrontEnd::askline(const String& prompt, String& value)
{
    return modal([&] {
        // Editing a copy leaves value untouched on Cancel. The length is cut again afterwards, as
        // the hook may hand back more.
        String edited(value.str().substr(0, 99));
        bool ok = doaskline(prompt, edited);
        if (ok)
            value = String(edited.str().substr(0, 99));
        return ok;
    });
}

int FrontEnd::promptform(const String& title, Form& form)
{
    return modal([&] { return doform(title, form); });
}

void FrontEnd::promptformbody(const String& title, Form& form, const String& leading,
                              const FormContinuation& continuation)
{
    int button = promptform(title, form);
    String built = leading;
    // Written as i + 1 < size because size - 1 would wrap round for an empty form. With leading
    // "x" and values "a", "b", "c" this builds "x", "a", "b" joined by tabs, and "c" goes
    // separately.
    for (std::size_t i = 0; i + 1 < form.fields.size(); ++i)
        built += '\t' + *form.fields[i].value;
    String last = form.fields.empty() ? String() : *form.fields.back().value;
    // Runs on Cancel too, with button 0, so the continuation has to test the button.
    continuation(last, built, button);
}

String CertQuestion::text() const
{
    return "The certificate of " + host + ":" + std::to_string(port) + " could not be verified (" + reason +
           ").\r\nSHA-256 fingerprint: " + fingerprint;
}

CertChoice FrontEnd::askcertificate(const CertQuestion& question)
{
    return modal([&] { return docertificate(question); });
}

bool FrontEnd::confirm(const String& question)
{
    return modal([&] { return doconfirm(question); });
}

void FrontEnd::showmessage(const String& text)
{
    modal([&] {
        domessage(text);
        return 0;
    });
}

bool FrontEnd::savedialog(String& name)
{
    return modal([&] { return dosavedialog(name); });
}

StartupChoice FrontEnd::startupform()
{
    return modal([&] { return dostartupform(); });
}

void FrontEnd::configdialog(const std::function<void()>& hosts)
{
    modal([&] {
        doconfigdialog(hosts);
        return 0;
    });
}

bool FrontEnd::hostsdialog(HostFields& fields)
{
    return modal([&] { return dohostsdialog(fields); });
}

void FrontEnd::setstatus(const String& text)
{
    // Only the kept copy is cut; the status line hook receives the whole text.
    m_status = String(text.str().substr(0, 79));
    showstatusline(text);
}

void FrontEnd::progress(long long sofar, long long total, double rate)
{
    setstatus(progresstext(sofar, total, rate));
    showprogress(sofar, total);
    if (m_waitshown)
        updatewaitwindow(status());
}

void FrontEnd::busy()
{
    // After idle the countdown is 2: the first tick makes it 1, the second finds 1 and opens the
    // window. Later ticks find 0, so a window not allowed on that second tick stays away until the
    // next idle.
    bool second = m_countdown == 1;
    if (m_countdown > 0)
        --m_countdown;
    if (second && m_waitallowed && !m_waitshown) {
        openwaitwindow();
        m_waitshown = true;
    }
    if (m_waitshown)
        updatewaitwindow(status());
    processevents();
    // Runs through 1 to 13 and round again: 13 % 13 + 1 is 1.
    m_frame = m_frame % 13 + 1;
    busycursor(m_frame);
}

void FrontEnd::idle()
{
    arrowcursor();
    m_countdown = 2;
    if (m_waitshown) {
        processevents();
        closewaitwindow();
        m_waitshown = false;
    }
}

void FrontEnd::cancelwait()
{
    cancel::press();
    if (m_waitshown) {
        closewaitwindow();
        m_waitshown = false;
    }
}

bool FrontEnd::loadformtext(const String& file, std::string& text)
{
    std::ifstream in(file.str(), std::ios::binary);
    if (!in) {
        // Cleared so that the caller is not left with the text of an earlier file.
        text.clear();
        reportnow("Could not open local file to view.");
        return false;
    }
    std::ostringstream all;
    // An empty file sets failbit on the string stream, but str() still answers an empty text, so
    // loading succeeds.
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool FrontEnd::storeformtext(const String& file, const std::string& text)
{
    std::ofstream out(file.str(), std::ios::binary | std::ios::trunc);
    if (out)
        out << text;
    if (!out) {
        frontend().showmessage("Could not open temp file to write");
        return false;
    }
    return true;
}

bool FrontEnd::handoff(const Handoff& place)
{
    setstatus(place.description());
    return false;
}
