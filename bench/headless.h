#pragma once

#include <cstdio>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/frontend.h"

// A front end for the benchmark programs that shows nothing: windows keep
// their rows as the terminal's do, questions are answered from what the
// program was told.
class HeadlessWindow final : public Window {
public:
    void clear() override { rows.clear(); }
    void addline(const String& line) override { rows.push_back(line.str()); }
    void selectrow(int row) override { m_selected = row; }
    int selectedrow() const override { return m_selected; }
    int rowcount() const override { return static_cast<int>(rows.size()); }
    void settext(String text) override { panel = std::move(text.str()); }
    void setcaption(const String& text) override { caption = text.str(); }

    std::vector<std::string> rows;
    std::string panel;
    std::string caption;

private:
    int m_selected = 0;
};

// Answers every question from the command line and records what it was told.
class HeadlessFrontEnd final : public FrontEnd {
public:
    // The trees go while their windows and the registered front end still exist; only then is the
    // global pointer cleared, before the members are destroyed.
    ~HeadlessFrontEnd() override
    {
        for (auto& w : windows)
            w->deletetree();
        setfrontend(nullptr);
    }

    std::vector<std::unique_ptr<HeadlessWindow>> windows;
    std::vector<std::string> messages;
    std::string words;
    std::vector<std::string> answers;
    // The answer to a certificate that could not be verified; each question
    // is written to standard error as it is asked.
    CertChoice certificate = CertChoice::refuse;

    Window* newwindow() override
    {
        windows.push_back(std::make_unique<HeadlessWindow>());
        return windows.back().get();
    }
    void closewindow(Window* window) override
    {
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (it->get() == window) {
                (*it)->deletetree();
                // Erasing destroys the window and invalidates the iterator, so the loop has to end
                // here. A pointer not in the list changes nothing.
                windows.erase(it);
                return;
            }
    }
    // The newest window is the active one; closing it makes the one opened before it active again.
    Window* activewindow() override { return windows.empty() ? nullptr : windows.back().get(); }

protected:
    void waitevent() override { store(Command(op::quit)); }
    void processevents() override {}
    void showstatusline(const String&) override {}
    void openwaitwindow() override {}
    void updatewaitwindow(const String&) override {}
    void closewaitwindow() override {}
    void busycursor(int) override {}
    void arrowcursor() override {}
    bool doaskline(const String&, String& value) override
    {
        value = words;
        return true;
    }
    int doform(const String&, Form& form) override
    {
        for (std::size_t i = 0; i < form.fields.size() && i < answers.size(); ++i)
            *form.fields[i].value = answers[i];
        return 1;
    }
    bool doconfirm(const String&) override { return false; }
    void domessage(const String& text) override { messages.push_back(text.str()); }
    bool dosavedialog(String&) override { return false; }
    StartupChoice dostartupform() override { return StartupChoice::publicuse; }
    void doconfigdialog(const std::function<void()>&) override {}
    bool dohostsdialog(HostFields&) override { return false; }
    CertChoice docertificate(const CertQuestion& question) override
    {
        std::fprintf(stderr, "certificate question: %s\n", question.text().text());
        return certificate;
    }
};
