#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/node.h"
#include "tests/support/tempdir.h"
#include "winui/listwindow.h"
#include "winui/mainframe.h"
#include "winui/qtfrontend.h"

// A node that counts its destructions, for checking that trees go.
class CountedNode final : public Node {
public:
    CountedNode(Node* parent, int& deaths) : Node(parent, "counted", "", '1'), m_deaths(deaths) {}
    ~CountedNode() override { ++m_deaths; }
    Node* current(const Command&) override { return this; }
    // Every command stays usable, for the tables of keys and menu items.
    bool takes(std::int16_t) const override { return true; }
    void release() override { ++releases; }

    int releases = 0;

private:
    int& m_deaths;
};

// A fresh Qt front end in a fresh working directory, installed for the
// engine, with what it remembers kept in a fresh folder of its own.
class GuiTest : public testing::Test {
protected:
    GuiTest()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsdir()));
        fe = std::make_unique<QtFrontEnd>();
        setfrontend(fe.get());
        frame().resize(900, 600);
    }
    ~GuiTest() override
    {
        fe.reset();
        setfrontend(nullptr);
    }

    MainFrame& frame() { return fe->frame(); }

    using Step = std::function<void()>;

    // Runs the engine from the node start makes, taking the steps one at a
    // time whenever it waits for a command; quits after limit ms whatever
    // happened, so a script that loses its way still ends.
    void runsteps(const std::vector<Step>& steps, Startup start, int limit)
    {
        std::size_t next = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!frame().mayclose() || fe->pending().code() != op::none || QApplication::activeModalWidget())
                return;
            if (next < steps.size())
                steps[next++]();
        });
        poll.start(5);
        QTimer::singleShot(limit, [this] { fe->store(Command(op::quit)); });
        setstartup(start);
        runengine();
        setstartup(nullptr);
        EXPECT_EQ(next, steps.size()) << "the session ended before its script";
    }
    std::string settingsdir() const { return (dir.path() / "settings").string(); }

    // A list window showing a fresh tree of a root and one child, as a
    // location command leaves it; answers the window.
    ListWindow* opentree(CountedNode** leaf = nullptr)
    {
        auto* w = static_cast<ListWindow*>(fe->newwindow());
        auto* root = new CountedNode(nullptr, deaths);
        root->setwindow(w);
        auto child = std::make_unique<CountedNode>(root, deaths);
        CountedNode* shown = child.get();
        root->adopt(std::move(child));
        w->setmenu(shown);
        if (leaf)
            *leaf = shown;
        // As the engine's next wait does: the commands follow what is shown.
        frame().refreshcommands();
        return w;
    }

    // The menu bar's item at the end of path: popup texts, then the item's.
    QAction* menuitem(const std::vector<QString>& path)
    {
        QList<QAction*> level = frame().menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& text : path) {
            found = nullptr;
            for (QAction* a : level)
                if (a->text() == text)
                    found = a;
            if (!found)
                return nullptr;
            if (found->menu())
                level = found->menu()->actions();
        }
        return found;
    }

    // Runs answer on the next modal box that opens (with that title, when
    // one is given), from inside the box's own loop.
    static void whenmodal(std::function<void(QWidget*)> answer) { whenmodal(QString(), std::move(answer)); }
    static void whenmodal(const QString& title, std::function<void(QWidget*)> answer)
    {
        whenmodal([title](QWidget* box) { return title.isNull() || box->windowTitle() == title; }, std::move(answer));
    }
    // The same, on the next modal box that match takes.
    static void whenmodal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer)
    {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, match, answer] {
            QWidget* box = QApplication::activeModalWidget();
            if (box && match(box)) {
                poll->stop();
                poll->deleteLater();
                answer(box);
            }
        });
        poll->start(5);
    }

    TempDir dir;
    // Destructions of the counted nodes; outlives every tree the front end holds.
    int deaths = 0;
    std::unique_ptr<QtFrontEnd> fe;
};
