#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frontend.h"
#include "engine/rowtext.h"
#include "tty/commandline.h"
#include "tty/docfile.h"
#include "tty/keyinput.h"
#include "tty/pager.h"
#include "tty/screen.h"
#include "tty/streamedtext.h"
#include "tty/ttydialogs.h"
#include "tty/ttyoptions.h"

class TtyFrontEnd;

// A list window on a terminal: it keeps what the engine put into it and
// prints it when the engine has finished showing it.
class TtyWindow final : public Window {
public:
    explicit TtyWindow(TtyFrontEnd& owner) : m_owner(owner) {}

    void clear() override;
    void addline(const String& line) override;
    void selectrow(int row) override;
    int selectedrow() const override { return m_selected; }
    int rowcount() const override { return static_cast<int>(m_rows.size()); }
    // The text of row i (0-based); valid until the rows change.
    void settext(String text) override;
    bool showfile(const String& file) override;
    void setcaption(const String& text) override { m_caption = text.str(); }

    std::string_view row(std::size_t i) const { return m_rows.row(i); }
    const std::string& text() const { return m_text; }
    const std::string& caption() const { return m_caption; }

private:
    friend class TtyFrontEnd;

    // Stands for the menu's printed text, which follows from these fields.
    std::size_t digest(bool lead) const;

    TtyFrontEnd& m_owner;
    RowText m_rows;
    int m_selected = 0;
    std::string m_text;
    std::string m_caption = "Wait...";
    // A menu display has begun and is not printed yet.
    bool m_menupending = false;
    // The pointer moved outside a display.
    bool m_pointerpending = false;
    // The document's text is waiting to be printed.
    bool m_docpending = false;
    // The document's file was printed as it arrived: showing it prints nothing.
    bool m_docstreamed = false;
    // The text of the document shown, for printing it and showing it again:
    // the only copy of a document's text there is.
    std::string m_doctext;
    // A plain text's file instead, held open: printed straight from it, or
    // read a page at a time where the user is.
    DocFile m_docfile;
    // The document or long menu being paged.
    Pager m_pager;
    // The digest of the menu as last printed, so an unchanged display is not
    // printed twice, without keeping a copy of it.
    std::size_t m_lastprinted = 0;
};

// The line-mode front end: one command per input line, menus and documents
// printed as text, every dialog asked line by line.
class TtyFrontEnd final : public FrontEnd, private TextSink {
public:
    TtyFrontEnd(std::istream& in, std::ostream& out, TtyOptions options = {});
    ~TtyFrontEnd() override;

    Window* newwindow() override;
    void closewindow(Window* window) override;
    void closeallwindows() override;
    Window* activewindow() override;

    // Input has ended: every dialog is cancelled and the next wait quits.
    bool ended() const { return m_keys.ended(); }
    // A terminal has no desktop to hand a place to: the address or the
    // command is printed for the user to open as they like.
    bool handoff(const Handoff& place) override;
    // Output that only prints takes a text as it arrives.
    TextSink* textsink() override { return printsonly() ? this : nullptr; }

protected:
    void waitevent() override;
    void processevents() override {}
    void showstatusline(const String& text) override;
    void openwaitwindow() override;
    void updatewaitwindow(const String& text) override;
    void closewaitwindow() override;
    void busycursor(int frame) override;
    void arrowcursor() override;

    bool doaskline(const String& prompt, String& value) override;
    int doform(const String& title, Form& form) override;
    bool doconfirm(const String& question) override;
    void domessage(const String& text) override;
    bool dosavedialog(String& name) override;
    StartupChoice dostartupform() override;
    void doconfigdialog(const std::function<void()>& hosts) override;
    bool dohostsdialog(HostFields& fields) override;
    CertChoice docertificate(const CertQuestion& question) override;

private:
    friend class TtyWindow;

    // Prints what the engine has shown and not yet printed. modal: a
    // document is paged to its end here, because nothing will wait for it.
    void flush(bool modal);
    void printmenu(TtyWindow& w);
    void printpointer(TtyWindow& w);
    void startdocument(TtyWindow& w, bool modal);
    // What goes before a document: the line that parts it from what was printed.
    void begindocument();
    void begin() override;
    void write(std::string_view bytes) override { m_streaming.write(bytes); }
    void end(const String& file) override;
    // Whether file is the text just printed as it arrived (asked once).
    bool takestreamed(const String& file);
    // Output that no one reads on a terminal needs no escaping: a document
    // goes out straight from its file.
    bool printsonly() const { return !m_options.outterminal; }

    void handle(const ParsedLine& line);
    void chooserow(long row);
    void closeactive();

    TtyOptions m_options;
    Screen m_screen;
    KeyInput m_keys;
    TtyDialogs m_dialogs;
    StreamedText m_streaming;
    // The local copy of the text last printed as it arrived, until it is shown.
    std::string m_streamedfile;
    std::vector<std::unique_ptr<TtyWindow>> m_windows;
    // The window whose menu was printed last with nothing printed after it.
    const TtyWindow* m_lastmenu = nullptr;
    std::string m_statustext;
    bool m_waiting = false;
    bool m_spinning = false;
    std::timespec m_busysince{};
    std::timespec m_lastspin{};
    int m_spin = 0;
};
