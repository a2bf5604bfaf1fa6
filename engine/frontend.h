#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.h"
#include "engine/node.h"
#include "engine/richtext.h"
#include "engine/string.h"

struct Handoff;

// A list window as the engine sees it: rows of text with one selected row, a
// read-only text panel, a caption, the menu it shows and the document shown in
// it. Rows are 1-based for the engine; 0 selects nothing.
class Window {
public:
    virtual ~Window() = default;

    virtual void clear() = 0;
    virtual void addline(const String& line) = 0;
    // A menu with columns (see Node::columns): after clear, the headers; then
    // each row with its fields. A window without columns takes the text alone.
    virtual void setcolumns([[maybe_unused]] const Columns& columns) {}
    virtual void addrow(const String& line, [[maybe_unused]] const std::vector<String>& fields) { addline(line); }
    virtual void selectrow(int row) = 0;
    virtual int selectedrow() const = 0;
    virtual int rowcount() const = 0;
    // Lines separated by line feeds; the panel shows exactly this, scrolled to
    // its start. The text is the window's to keep, so a long document need not be copied.
    virtual void settext(String text) = 0;
    // A rich text: settext's text with the runs of it that are bold. A window
    // that cannot show bold shows the text as settext does.
    virtual void setrichtext(String text, [[maybe_unused]] const BoldRuns& bold) { settext(std::move(text)); }
    // A window may take a plain text document's local file instead: it shows
    // the file without its last byte, which is what settext would be given.
    // False when it takes only settext, or the file cannot be read; nothing
    // is changed then.
    virtual bool showfile(const String&) { return false; }
    // Centres these lines (0-based) of the text last set. A front end that
    // cannot centre shows them as they are.
    virtual void centre([[maybe_unused]] const std::vector<std::size_t>& lines) {}
    virtual void setcaption(const String& text) = 0;

    Node* menu() const { return m_menu; }
    void setmenu(Node* menu) { m_menu = menu; }
    Node* document() const { return m_document; }
    void setdocument(Node* document) { m_document = document; }

    // Makes the item that list row (1-based) shows the menu's current one and
    // answers its index; -1 when the row shows none, and then nothing is current.
    int pointat(int row);
    // The item index list row (1-based) shows; -1 when none.
    int itemforrow(int row) const;
    // What a double-click or a typed row number does before choose: points at
    // the row and releases a shown document, so that choose opens the item.
    int chooserow(int row);

    // Deletes the tree the window shows: from its menu up to the root (the
    // Node that is its own parent), which owns everything below. Front ends
    // call this when the window goes away.
    void deletetree();

private:
    Node* m_menu = nullptr;
    Node* m_document = nullptr;
};

// One field of a prompt form: its label, the variable that holds the initial
// value and receives the result, and whether typing is hidden (passwords).
struct FormField {
    String label;
    String* value;
    bool hidden = false;
};

// Up to 10 explanatory lines and up to 10 fields. When the last field's label
// contains "<text>" it is a multi-line text whose value names the file that
// holds the text; its visible label starts at the label's seventh byte.
struct Form {
    std::vector<String> lines;
    std::vector<FormField> fields;
    // What the button that takes the form says, when not "Ok" (a search
    // form's "Search"); "&" marks its key letter.
    String action;

    bool hastextfield() const;
    // The label shown for field i (the marker dropped from a text field).
    String visiblelabel(std::size_t i) const;
};

enum class StartupChoice { login, publicuse, config, quit };

// A server's certificate that could not be verified, as the user is shown it
// before anything of the connection's payload goes out.
struct CertQuestion {
    String host;
    std::uint16_t port = 0;
    // Why it failed, in words: "self-signed", "expired", "wrong name",
    // "unknown issuer", several joined by ", ".
    String reason;
    // SHA-256 of the certificate, hex pairs joined by colons.
    String fingerprint;

    // What every front end shows: the host, the reason and the fingerprint.
    String text() const;
};

enum class CertChoice { refuse, once, remember };

// The sixteen fields of the hosts dialog, in dialog order.
using HostFields = std::array<String, 16>;

// A plain text on its way in to be shown, taken by a front end that prints
// such a text as it is (an output no one reads as a screen): its bytes then
// go out once, while they arrive, rather than after the whole text is in.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Before the first bytes: what was shown before the text is printed.
    virtual void begin() = 0;
    virtual void write(std::string_view bytes) = 0;
    // The text is in. file: the local copy it was kept in (empty when it was
    // not kept); the front end then prints nothing more when it is shown.
    virtual void end(const String& file) = 0;
};

// The services the engine asks of a user interface. Front ends derive from it
// and supply the protected hooks; the shared behaviour (busy countdown, wait
// window timing, modal wrapping, status) lives here once.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Waits until a command is stored; supplies the current object (the
    // document of the active window, else its menu, else null). Taking the
    // command is where Cancel is reset.
    Command waitforcommand(Node*& current);
    // Stores the pending command; a later one before the wait takes it overwrites it.
    void store(const Command& command) { m_pending = command; }
    const Command& pending() const { return m_pending; }

    virtual Window* newwindow() = 0;
    // The window goes away and deletes the tree it shows.
    virtual void closewindow(Window* window) = 0;
    virtual Window* activewindow() = 0;
    // Closes every window, the newest first, while the front end can still
    // show what their objects say as they go.
    virtual void closeallwindows();

    // The modal services: each first runs idle, then shows its box, then
    // refreshes the button bar, then ticks busy.
    // On OK the variable holds the typed text (at most 99 bytes); on Cancel it keeps its value.
    bool askline(const String& prompt, String& value);
    // The button that closed the form: 1 for OK, 0 for Cancel.
    int promptform(const String& title, Form& form);
    // Runs the form, builds the leading text followed by TAB and each value but
    // the last, then calls the continuation with the last value, that text and the button.
    using FormContinuation = std::function<void(const String& last, const String& built, int button)>;
    void promptformbody(const String& title, Form& form, const String& leading,
                        const FormContinuation& continuation);
    bool confirm(const String& question);
    // The box titled "Error!".
    void showmessage(const String& text);
    // The save dialog titled "File Save As" starting with name; on OK name holds the path.
    bool savedialog(String& name);
    StartupChoice startupform();
    // The configuration dialog; its Hosts button runs hosts.
    void configdialog(const std::function<void()>& hosts);
    // The hosts dialog; on Ok true, with the fields edited.
    bool hostsdialog(HostFields& fields);
    // Whether to go on with a server whose certificate could not be verified.
    CertChoice askcertificate(const CertQuestion& question);

    void setstatus(const String& text);
    // A transfer's progress (see engine/progress.h): bytes so far, the total
    // (negative when unknown) and the rate in bytes a second (negative when
    // there is none yet). The figures become the status text, which the
    // status line and an open wait window show; showprogress gets the numbers.
    void progress(long long sofar, long long total, double rate);
    // At most 79 bytes; kept cut, as busy() passes it on for every line of a long reply.
    const String& status() const { return m_status; }

    // Keeps the screen alive during long work; the wait window appears on the
    // second tick after idle once it is allowed.
    void busy();
    void idle();
    void allowwaitwindow(bool allowed) { m_waitallowed = allowed; }
    // The user's Cancel, however it came (the wait window's button, the
    // Interrupt command): presses Cancel and removes the wait window until the next idle.
    void cancelwait();
    // Brings the button bar up to date with who is logged in.
    virtual void refreshbar() {}
    // Hands a place the program does not open itself to the desktop;
    // answers whether it went. The default, for a front end without a
    // desktop, tells the user the address or the command instead.
    virtual bool handoff(const Handoff& place);
    // Where a plain text being fetched to be shown goes as it arrives; null
    // when this front end shows texts otherwise.
    virtual TextSink* textsink() { return nullptr; }

    // The text of a form's multi-line field: loading reports "Could not open
    // local file to view." at once; storing shows "Could not open temp file to write".
    static bool loadformtext(const String& file, std::string& text);
    static bool storeformtext(const String& file, const std::string& text);

protected:
    // Processes window-system events, blocking until at least one arrived.
    virtual void waitevent() = 0;
    // Processes the events already waiting, without blocking.
    virtual void processevents() = 0;
    virtual void showstatusline(const String& text) = 0;
    // For a front end that draws the progress as well (a bar); the text is
    // shown already.
    virtual void showprogress([[maybe_unused]] long long sofar, [[maybe_unused]] long long total) {}
    virtual void openwaitwindow() = 0;
    virtual void updatewaitwindow(const String& text) = 0;
    virtual void closewaitwindow() = 0;
    virtual void busycursor(int frame) = 0;
    virtual void arrowcursor() = 0;

    virtual bool doaskline(const String& prompt, String& value) = 0;
    virtual int doform(const String& title, Form& form) = 0;
    virtual bool doconfirm(const String& question) = 0;
    virtual void domessage(const String& text) = 0;
    virtual bool dosavedialog(String& name) = 0;
    virtual StartupChoice dostartupform() = 0;
    virtual void doconfigdialog(const std::function<void()>& hosts) = 0;
    virtual bool dohostsdialog(HostFields& fields) = 0;
    // A front end that cannot ask refuses.
    virtual CertChoice docertificate(const CertQuestion&) { return CertChoice::refuse; }

    bool waitshown() const { return m_waitshown; }

private:
    template <typename F> auto modal(F&& show);

    Command m_pending;
    String m_status;
    int m_countdown = 2;
    bool m_waitallowed = false;
    bool m_waitshown = false;
    int m_frame = 0;
};

// The installed front end; every engine service reaches the user through it.
FrontEnd& frontend();
void setfrontend(FrontEnd* fe);
