#include "winui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "config/hosts.h"
#include "engine/settings.h"
#include "winui/about.h"
#include "winui/commandmap.h"
#include "winui/iconbar.h"
#include "winui/listwindow.h"
#include "winui/qtfrontend.h"

namespace {

struct Item {
    const char* text;
    int number;
};

struct Popup {
    const char* title;
    std::vector<Item> items;
};

// A number of 0 is a separator.
const std::vector<Popup>& popups()
{
    static const std::vector<Popup> all = {
        {"&Edit", {{"&Delete", cmd::remove}, {"&Find", cmd::find}, {"&Config", cmd::config}}},
        {"&Object",
         {{"&Next", cmd::next},
          {"&Forward", cmd::forward},
          {"&Previous", cmd::previous},
          {"&Modify", cmd::modify},
          {"&Reply", cmd::reply},
          {"&Followup", cmd::followup},
          {"&Join", cmd::join},
          {"Ju&nk", cmd::junk},
          {"&Unjoin", cmd::unjoin},
          {"&Write", cmd::write},
          {"&Create", cmd::create}}},
        {"&Locations", {{"&Top", cmd::top}, {"&Go", cmd::go}, {"&Newsgroup", cmd::newsgroup}}},
        {"&People", {{"&Who", cmd::who}, {"&Message", cmd::message}}},
    };
    return all;
}

const std::vector<Item> openitems = {
    {"&FTP", cmd::openftp}, {"&Gopher", cmd::opengopher}, {"&Inbox", cmd::openinbox}, {"&Mail", cmd::openmail}};

const std::vector<Item> helpitems = {
    {"&Online Manual", cmd::manual}, {"&Help", cmd::shorthelp}, {"&Describe", cmd::describe}, {nullptr, 0},
    {"&About...", cmd::about}};

// Qt's menu bar sets the popups after a separator against its right edge in
// styles that ask for it; this asks for it in whatever style is in use.
class HelpOnTheRight final : public QProxyStyle {
public:
    explicit HelpOnTheRight(const QString& base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

struct Accel {
    QKeyCombination key;
    int number;
};

const std::vector<Accel>& accelerators()
{
    static const std::vector<Accel> all = {
        {QKeyCombination(Qt::Key_Escape), cmd::escape},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), cmd::save},
        {QKeyCombination(Qt::Key_Backspace), cmd::manual},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_H), cmd::manual},
        {QKeyCombination(Qt::Key_F1), cmd::manual},
        {QKeyCombination(Qt::Key_Left), cmd::leave},
        {QKeyCombination(Qt::Key_Right), cmd::select},
        {QKeyCombination(Qt::Key_Up), cmd::lineup},
        {QKeyCombination(Qt::Key_Down), cmd::linedown},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_X), cmd::exit},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_G), cmd::go},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_T), cmd::top},
        {QKeyCombination(Qt::Key_Delete), cmd::junk},
        {QKeyCombination(Qt::Key_Insert), cmd::create},
        {QKeyCombination(Qt::Key_Home), cmd::top},
        {QKeyCombination(Qt::Key_End), cmd::go},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), cmd::interrupt},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Pause), cmd::interrupt},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Cancel), cmd::interrupt},
        {QKeyCombination(Qt::Key_Return), cmd::choose},
        {QKeyCombination(Qt::Key_Enter), cmd::choose},
        {QKeyCombination(Qt::Key_PageDown), cmd::download},
        {QKeyCombination(Qt::Key_PageUp), cmd::pageup},
    };
    return all;
}

}

MainFrame::MainFrame(QtFrontEnd& frontend)
    : m_frontend(frontend),
      m_iconbar(new IconBar(nullptr)),
      m_mdi(new QMdiArea),
      m_status(new QLineEdit)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Morlo for Windows"));
    setWindowIcon(programicon());
    resize(550, 400);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_iconbar->setParent(client);
    layout->addWidget(m_iconbar);
    m_mdi->setParent(client);
    m_mdi->setObjectName(QStringLiteral("mdiarea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_mdi, 1);
    m_status->setParent(client);
    m_status->setObjectName(QStringLiteral("statusline"));
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setFixedHeight(25);
    layout->addWidget(m_status);
    setCentralWidget(client);

    connect(m_iconbar, &IconBar::command, this, &MainFrame::buttoncommand);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Losing focus to another program or a dialog activates nothing; the
        // list window most recently activated stays the active one.
        if (auto* w = qobject_cast<ListWindow*>(sub))
            m_active = w;
    });
    buildmenus();
    qApp->installEventFilter(this);
}

MainFrame::~MainFrame()
{
    qApp->removeEventFilter(this);
    // The list windows delete their trees while the front end is still there.
    std::vector<ListWindow*> open = m_windows;
    for (ListWindow* w : open)
        delete w;
}

void MainFrame::buildmenus()
{
    auto add = [this](QMenu* menu, const Item& item) {
        if (!item.text) {
            menu->addSeparator();
            return;
        }
        QAction* a = menu->addAction(tr(item.text));
        a->setData(item.number);
        int number = item.number;
        connect(a, &QAction::triggered, this, [this, number] { command(number); });
        m_actions.push_back(a);
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, {"&New", cmd::newwindow});
    QMenu* open = file->addMenu(tr("&Open"));
    for (const Item& item : openitems)
        add(open, item);
    add(file, {"&Save", cmd::save});
    add(file, {"&Print", cmd::print});
    add(file, {"E&xit", cmd::exit});

    for (const Popup& p : popups()) {
        QMenu* menu = menuBar()->addMenu(tr(p.title));
        for (const Item& item : p.items)
            add(menu, item);
    }

    m_windowmenu = menuBar()->addMenu(tr("&Window"));
    connect(m_windowmenu, &QMenu::aboutToShow, this, &MainFrame::fillwindowmenu);
    fillwindowmenu();

    auto* style = new HelpOnTheRight(QApplication::style()->name());
    style->setParent(menuBar());
    menuBar()->setStyle(style);
    menuBar()->addSeparator();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    for (const Item& item : helpitems)
        add(help, item);
}

void MainFrame::fillwindowmenu()
{
    m_windowmenu->clear();
    struct MdiItem {
        const char* text;
        int number;
        void (MainFrame::*run)();
    };
    const MdiItem items[] = {{"&Tile", tile, nullptr},
                             {"&Cascade", cascade, nullptr},
                             {"Close &All", closeall, nullptr},
                             {"Arrange &Icons", arrangeicons, &MainFrame::arrangeminimised}};
    for (const MdiItem& item : items) {
        QAction* a = m_windowmenu->addAction(tr(item.text));
        a->setData(item.number);
        switch (item.number) {
        case tile: connect(a, &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows); break;
        case cascade: connect(a, &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows); break;
        case closeall: connect(a, &QAction::triggered, m_mdi, &QMdiArea::closeAllSubWindows); break;
        default: connect(a, &QAction::triggered, this, item.run); break;
        }
    }
    if (m_windows.empty())
        return;
    m_windowmenu->addSeparator();
    int n = 0;
    for (ListWindow* w : m_windows) {
        ++n;
        QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle())
                              : QStringLiteral("%1 %2").arg(n).arg(w->windowTitle());
        QAction* a = m_windowmenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == m_active);
        connect(a, &QAction::triggered, this, [this, w] {
            if (std::find(m_windows.begin(), m_windows.end(), w) == m_windows.end())
                return;
            if (w->isMinimized())
                w->showNormal();
            m_mdi->setActiveSubWindow(w);
        });
    }
}

QAction* MainFrame::action(int number) const
{
    for (QAction* a : m_actions)
        if (a->data().toInt() == number)
            return a;
    return nullptr;
}

// Minimised windows line up along the bottom of the MDI area.
void MainFrame::arrangeminimised()
{
    int x = 0;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        QSize size = sub->size();
        sub->move(x, m_mdi->viewport()->height() - size.height());
        x += size.width();
    }
}

ListWindow* MainFrame::createlistwindow()
{
    bool first = m_active == nullptr;
    auto* w = new ListWindow(m_frontend);
    m_mdi->addSubWindow(w);
    m_windows.push_back(w);
    connect(w, &ListWindow::going, this, &MainFrame::going);
    if (first)
        w->showMaximized();
    else
        w->show();
    m_mdi->setActiveSubWindow(w);
    m_active = w;
    return w;
}

void MainFrame::going(ListWindow* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    if (m_active == window)
        m_active = nullptr;
    // The window that takes over from a maximised one fills the area too,
    // once the MDI area has let the old one go.
    if (window->isMaximized() && !m_windows.empty())
        QMetaObject::invokeMethod(this, &MainFrame::maximisenext, Qt::QueuedConnection);
}

void MainFrame::maximisenext()
{
    if (m_windows.empty())
        return;
    QMdiSubWindow* next = m_mdi->activeSubWindow();
    if (!next) {
        QList<QMdiSubWindow*> order = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (order.isEmpty())
            return;
        next = order.back();
        m_mdi->setActiveSubWindow(next);
    }
    if (!next->isMaximized() && !next->isMinimized())
        next->showMaximized();
}

void MainFrame::closependingwindows()
{
    std::vector<ListWindow*> open = m_windows;
    for (ListWindow* w : open)
        if (w->closepending())
            w->close();
}

void MainFrame::command(int number)
{
    switch (number) {
    case cmd::newwindow: {
        // Opening the Main Menu is a Gopher request: it runs at the engine's
        // next wait, never inside another operation that is still busy.
        m_frontend.store(Command(op::gopher, rootdescriptor()));
        return;
    }
    case cmd::about: {
        AboutBox box(this);
        box.exec();
        return;
    }
    case cmd::config:
        configure();
        m_iconbar->relayout();
        return;
    case cmd::interrupt:
        int_flag = 1;
        return;
    default:
        break;
    }
    if (auto code = frameop(number))
        m_frontend.store(Command(*code));
}

void MainFrame::buttoncommand(int number)
{
    if (auto code = buttonop(number))
        m_frontend.store(Command(*code));
}

bool MainFrame::accelerator(QKeyCombination key)
{
    auto mods = key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                           Qt::MetaModifier);
    QKeyCombination plain(mods, key.key());
    for (const Accel& a : accelerators()) {
        if (a.key != plain)
            continue;
        if (m_active && (a.number == cmd::lineup || a.number == cmd::linedown))
            m_active->moveselection(a.number == cmd::lineup ? -1 : 1);
        command(a.number);
        return true;
    }
    return false;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs have their own keyboard handling; an open menu bar keeps its arrows.
    if (!widget || widget->window() != this || qobject_cast<QMenuBar*>(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Pause arrives as the X keysym Break, for which Qt has no key.
    constexpr quint32 breakkeysym = 0xff6b;
    if (key->key() == 0 && key->nativeVirtualKey() == breakkeysym)
        return accelerator(QKeyCombination(key->modifiers() | Qt::ControlModifier, Qt::Key_Pause));
    return accelerator(key->keyCombination());
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // Quitting goes through the engine, which ends its loop and then the program.
    event->ignore();
    m_frontend.store(Command(op::quit));
}
