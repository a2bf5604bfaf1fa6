#include "tests/support/scriptedfrontend.h"

#include <algorithm>
#include <stdexcept>

#include "engine/node.h"

ScriptedFrontEnd::ScriptedFrontEnd()
{
    setfrontend(this);
}

ScriptedFrontEnd::~ScriptedFrontEnd()
{
    // The trees go while this object is still the registered front end; only then is it
    // unregistered.
    for (auto& w : windows)
        w->deletetree();
    setfrontend(nullptr);
}

void ScriptedFrontEnd::command(std::int16_t code, const std::string& argument)
{
    commands.emplace_back(code, String(argument));
}

ScriptedWindow* ScriptedFrontEnd::show(Node* root)
{
    auto* w = static_cast<ScriptedWindow*>(newwindow());
    root->setwindow(w);
    w->setmenu(root);
    return w;
}

Window* ScriptedFrontEnd::newwindow()
{
    windows.push_back(std::make_unique<ScriptedWindow>());
    m_active = windows.back().get();
    return m_active;
}

void ScriptedFrontEnd::closewindow(Window* window)
{
    auto it = std::find_if(windows.begin(), windows.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it == windows.end())
        return;
    (*it)->deletetree();
    // Compared before the erase, which destroys the window and would leave m_active dangling.
    if (m_active == it->get())
        m_active = nullptr;
    windows.erase(it);
    ++windowsclosed;
    // The newest remaining window takes over, but only when the active one was closed.
    if (!m_active && !windows.empty())
        m_active = windows.back().get();
}

void ScriptedFrontEnd::waitevent()
{
    if (commands.empty()) {
        store(Command(op::quit));
        return;
    }
    // Copied, because pop_front destroys the front element; the hook then sees a queue without
    // this command.
    Command next = commands.front();
    commands.pop_front();
    if (oncommand)
        oncommand(next);
    store(next);
}

bool ScriptedFrontEnd::doaskline(const String& prompt, String& value)
{
    prompts.push_back(prompt.str());
    if (lines.empty())
        throw std::logic_error("unexpected ask one line: " + prompt.str());
    auto answer = lines.front();
    lines.pop_front();
    if (!answer)
        return false;
    value = String(*answer);
    return true;
}

int ScriptedFrontEnd::doform(const String& title, Form& form)
{
    formtitles.push_back(title.str());
    formsasked.push_back(form);
    if (onform)
        onform(form);
    if (forms.empty())
        throw std::logic_error("unexpected prompt form: " + title.str());
    // Taken off the queue before the button is looked at, so a cancelled form uses up its answer
    // too.
    FormAnswer answer = forms.front();
    forms.pop_front();
    if (answer.button != 1)
        return answer.button;
    for (std::size_t i = 0; i < answer.values.size() && i < form.fields.size(); ++i)
        *form.fields[i].value = String(answer.values[i]);
    // Runs after the loop and uses the last field's value: with three fields, give two values, or
    // the third replaces that value first.
    if (answer.text && form.hastextfield())
        storeformtext(*form.fields.back().value, *answer.text);
    return 1;
}

bool ScriptedFrontEnd::doconfirm(const String& question)
{
    questions.push_back(question.str());
    if (confirms.empty())
        throw std::logic_error("unexpected confirm: " + question.str());
    bool yes = confirms.front();
    confirms.pop_front();
    return yes;
}

CertChoice ScriptedFrontEnd::docertificate(const CertQuestion& question)
{
    certquestions.push_back(question);
    if (certchoices.empty())
        throw std::logic_error("unexpected certificate question: " + question.host.str());
    CertChoice c = certchoices.front();
    certchoices.pop_front();
    return c;
}

bool ScriptedFrontEnd::dosavedialog(String& name)
{
    offerednames.push_back(name.str());
    if (onsavedialog)
        onsavedialog(name.str());
    if (saves.empty())
        throw std::logic_error("unexpected save dialog: " + name.str());
    auto answer = saves.front();
    saves.pop_front();
    if (!answer)
        return false;
    if (!answer->empty())
        name = String(*answer);
    return true;
}

StartupChoice ScriptedFrontEnd::dostartupform()
{
    if (startups.empty())
        return StartupChoice::publicuse;
    StartupChoice c = startups.front();
    startups.pop_front();
    return c;
}

void ScriptedFrontEnd::doconfigdialog(const std::function<void()>& hostsbutton)
{
    hostsbutton();
}

bool ScriptedFrontEnd::dohostsdialog(HostFields& fields)
{
    if (hosts.empty())
        throw std::logic_error("unexpected hosts dialog");
    auto answer = hosts.front();
    hosts.pop_front();
    if (!answer)
        return false;
    fields = *answer;
    return true;
}
