#pragma once

#include <ctime>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frontend.h"
#include "tty/commandline.h"

class TtyFrontEnd;

// What the front end knows about its two streams.
struct TtyOptions {
    // Input is a terminal: hidden fields are read without echo and documents are paged.
    bool interminal = false;
    // Output is a terminal: status texts and the spinner are shown, documents are paged.
    bool outterminal = false;
    // The descriptors behind the streams, for echo control and the screen size; -1 for none.
    int infd = -1;
    int outfd = -1;
    // The screen size used when the terminal does not tell.
    int rows = 24;
    int columns = 80;
};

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
    void settext(const String& text) override;
    void setcaption(const String& text) override { m_caption = text.str(); }

    const std::vector<std::string>& rows() const { return m_rows; }
    const std::string& text() const { return m_text; }
    const std::string& caption() const { return m_caption; }

private:
    friend class TtyFrontEnd;

    // Forgets the text being paged.
    void droppages();

    TtyFrontEnd& m_owner;
    std::vector<std::string> m_rows;
    int m_selected = 0;
    std::string m_text;
    std::string m_caption = "Wait...";
    // A menu display has begun and is not printed yet.
    bool m_menupending = false;
    // The pointer moved outside a display.
    bool m_pointerpending = false;
    // A document's text waiting to be printed.
    std::optional<std::string> m_document;
    // The text of the document shown, for showing it again.
    std::string m_doctext;
    // The lines of the document being paged and how many are shown.
    std::vector<std::string> m_pages;
    std::size_t m_shown = 0;
    // Where each page shown so far began, for paging back.
    std::vector<std::size_t> m_starts;
    // The menu as last printed, so an unchanged display is not printed twice.
    std::string m_lastprinted;
};

// The line-mode front end: one command per input line, menus and documents
// printed as text, every dialog asked line by line.
class TtyFrontEnd final : public FrontEnd {
public:
    TtyFrontEnd(std::istream& in, std::ostream& out, TtyOptions options = {});
    ~TtyFrontEnd() override;

    Window* newwindow() override;
    void closewindow(Window* window) override;
    Window* activewindow() override;

    // Input has ended: every dialog is cancelled and the next wait quits.
    bool ended() const { return m_ended; }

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

private:
    friend class TtyWindow;

    enum class Read { line, cancel, end };

    // Prints the prompt and reads one line; Esc alone or Ctrl+C is cancel.
    Read ask(const std::string& prompt, std::string& line, bool hidden = false);
    Read readline(std::string& line, bool& interrupted);
    // At a --More-- prompt on a terminal one key pages: space, Enter, "." or
    // an arrow; any other key starts a command line, "q" among them.
    Read readmore(std::string& line, bool& interrupted);
    // Reads the lines of a multi-line text up to a line holding only ".".
    Read asktext(std::string& text);

    // Prints what the engine has shown and not yet printed. modal: a
    // document is paged to its end here, because nothing will wait for it.
    void flush(bool modal);
    void printmenu(TtyWindow& w);
    void printpointer(TtyWindow& w);
    void startdocument(TtyWindow& w, bool modal);
    void printpage(TtyWindow& w);
    void backpage(TtyWindow& w);
    bool paging() const { return m_options.interminal && m_options.outterminal; }
    int screenrows() const;
    int screencolumns() const;
    std::string moreprompt(const TtyWindow& w) const;

    void handle(const ParsedLine& line);
    void chooserow(long row);
    void closeactive();
    void error(const std::string& text);

    // Text from outside as the terminal is to show it: control characters
    // other than line feed and tab in caret notation. Unchanged when the
    // output is no terminal, so transcripts keep their bytes.
    std::string safe(std::string_view text) const;
    // Output that stays: ends a transient status or spinner line first.
    std::ostream& print();
    void transient(const std::string& text);

    std::istream& m_in;
    std::ostream& m_out;
    TtyOptions m_options;
    std::vector<std::unique_ptr<TtyWindow>> m_windows;
    bool m_ended = false;
    // The window whose menu was printed last with nothing printed after it.
    const TtyWindow* m_lastmenu = nullptr;
    bool m_printed = false;
    // A status or spinner line is on screen without a line end.
    bool m_transient = false;
    std::string m_statustext;
    bool m_waiting = false;
    bool m_spinning = false;
    std::timespec m_busysince{};
    std::timespec m_lastspin{};
    int m_spin = 0;
};
