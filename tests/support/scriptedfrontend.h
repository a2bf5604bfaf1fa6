#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frontend.h"

// A list window that records what the engine shows in it.
class ScriptedWindow final : public Window {
public:
    void clear() override { rows.clear(); selected = 0; }
    void addline(const String& line) override { rows.push_back(line.str()); }
    void selectrow(int row) override { selected = row; }
    int selectedrow() const override { return selected; }
    int rowcount() const override { return static_cast<int>(rows.size()); }
    void settext(String text) override
    {
        panel = std::move(text.str());
        centred.clear();
        bold.clear();
    }
    void setrichtext(String text, const BoldRuns& runs) override
    {
        settext(std::move(text));
        bold = runs;
    }
    void centre(const std::vector<std::size_t>& lines) override { centred = lines; }
    void setcaption(const String& text) override { caption = text.str(); }

    std::vector<std::string> rows;
    int selected = 0;
    std::string panel = "Please wait...";
    // The panel's centred lines, 0-based.
    std::vector<std::size_t> centred;
    // The panel's bold runs, for a rich text.
    BoldRuns bold;
    std::string caption = "Wait...";
};

// The test double every unit test drives the engine with: queued commands and
// canned answers go in; rows, panels, captions, status texts and messages are
// recorded. When the command queue runs dry it answers quit, so a loop ends.
class ScriptedFrontEnd final : public FrontEnd {
public:
    struct FormAnswer {
        int button = 1;
        // Values for the fields in order; a missing value leaves its field alone.
        std::vector<std::string> values;
        // For a text field: the text written to its file.
        std::optional<std::string> text;
    };

    ScriptedFrontEnd();
    ~ScriptedFrontEnd() override;

    // Queue input.
    void command(std::int16_t code, const std::string& argument = "");
    void answerline(std::optional<std::string> text) { lines.push_back(std::move(text)); }
    void answerform(FormAnswer answer) { forms.push_back(std::move(answer)); }
    void answerconfirm(bool yes) { confirms.push_back(yes); }
    // nullopt cancels; an empty text keeps the offered name.
    void answersave(std::optional<std::string> path) { saves.push_back(std::move(path)); }
    void answerstartup(StartupChoice c) { startups.push_back(c); }
    void answerhosts(std::optional<HostFields> fields) { hosts.push_back(std::move(fields)); }
    void answercertificate(CertChoice c) { certchoices.push_back(c); }

    // Makes a window showing node as its menu and makes it active, as a location command would.
    ScriptedWindow* show(Node* root);
    ScriptedWindow* active() const { return m_active; }

    Window* newwindow() override;
    void closewindow(Window* window) override;
    Window* activewindow() override { return m_active; }

    // What was asked and shown.
    std::vector<std::string> prompts;
    std::vector<std::string> formtitles;
    std::vector<Form> formsasked;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<std::string> offerednames;
    std::vector<CertQuestion> certquestions;
    // Runs wherever the real window system would deliver events (busy ticks,
    // blocked network waits), so a test can press Cancel mid-transfer.
    std::function<void()> onevents;
    int waitwindowsopened = 0;
    // What the open wait window was given to show, and the progress figures
    // (bytes so far, total) handed to the front end.
    std::vector<std::string> waittexts;
    std::vector<std::pair<long long, long long>> progresses;
    int windowsclosed = 0;
    std::vector<std::unique_ptr<ScriptedWindow>> windows;

    // Called as each prompt form opens, before its answer is filled in, so a
    // test can look at a form's text file while it exists.
    std::function<void(const Form&)> onform;

    // Called as each save dialog opens, with the name it offers.
    std::function<void(const std::string&)> onsavedialog;

    // Called as each queued command is handed to the engine, before it runs.
    std::function<void(const Command&)> oncommand;

    std::deque<Command> commands;
    std::deque<std::optional<std::string>> lines;
    std::deque<FormAnswer> forms;
    std::deque<bool> confirms;
    std::deque<std::optional<std::string>> saves;
    std::deque<StartupChoice> startups;
    std::deque<std::optional<HostFields>> hosts;
    std::deque<CertChoice> certchoices;

protected:
    void waitevent() override;
    void processevents() override
    {
        if (onevents)
            onevents();
    }
    void showstatusline(const String& text) override { statuses.push_back(text.str()); }
    void openwaitwindow() override { ++waitwindowsopened; }
    void updatewaitwindow(const String& text) override { waittexts.push_back(text.str()); }
    void showprogress(long long sofar, long long total) override { progresses.emplace_back(sofar, total); }
    void closewaitwindow() override {}
    void busycursor(int) override {}
    void arrowcursor() override {}

    bool doaskline(const String& prompt, String& value) override;
    int doform(const String& title, Form& form) override;
    bool doconfirm(const String& question) override;
    void domessage(const String& text) override { messages.push_back(text.str()); }
    bool dosavedialog(String& name) override;
    StartupChoice dostartupform() override;
    void doconfigdialog(const std::function<void()>& hostsbutton) override;
    bool dohostsdialog(HostFields& fields) override;
    CertChoice docertificate(const CertQuestion& question) override;

private:
    ScriptedWindow* m_active = nullptr;
};
