#include "winui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string>

#include "config/hosts.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/node.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "winui/about.h"
#include "winui/actions.h"
#include "winui/deferredicons.h"
#include "winui/iconbar.h"
#include "winui/listwindow.h"
#include "winui/remembered.h"
#include "winui/resources.h"
#include "winui/svgicon.h"
#include "winui/windowhelp.h"

namespace {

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

// The popups of the menu bar in order; "&Help" stands apart at the right.
struct Popup {
    Place place;
    const char* title;
};

constexpr Popup popups[] = {{Place::file, "&File"},         {Place::edit, "&Edit"},
                            {Place::object, "&Object"},     {Place::locations, "&Locations"},
                            {Place::people, "&People"},     {Place::view, "&View"},
                            {Place::window, "&Window"}};

}

MainFrame::MainFrame(FrontEnd& frontend)
    : m_frontend(frontend),
      m_iconbar(new IconBar(nullptr)),
      m_mdi(new QMdiArea),
      m_status(new QLineEdit),
      m_user(new QLabel),
      m_security(new QLabel)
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
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    m_status->setParent(client);
    m_status->setObjectName(QStringLiteral("statusline"));
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setFixedHeight(25);
    bottom->addWidget(m_status, 1);
    m_user->setParent(client);
    m_user->setObjectName(QStringLiteral("userline"));
    m_user->setFixedHeight(25);
    m_user->setContentsMargins(8, 0, 8, 0);
    m_user->setFrameShape(QFrame::StyledPanel);
    m_user->setTextFormat(Qt::PlainText);
    bottom->addWidget(m_user);
    m_security->setParent(client);
    m_security->setObjectName(QStringLiteral("securityline"));
    m_security->setFixedHeight(25);
    m_security->setContentsMargins(8, 0, 8, 0);
    m_security->setFrameShape(QFrame::StyledPanel);
    m_security->setTextFormat(Qt::PlainText);
    m_security->hide();
    bottom->addWidget(m_security);
    layout->addLayout(bottom);
    setCentralWidget(client);

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Losing focus to another program or a dialog activates nothing; the
        // list window most recently activated stays the active one.
        if (auto* w = qobject_cast<ListWindow*>(sub))
            m_active = w;
        refreshcommands();
    });
    buildactions();
    buildmenus();
    settabbed(options::flag("window.tabs", false));
    qApp->installEventFilter(this);
}

MainFrame::~MainFrame()
{
    qApp->removeEventFilter(this);
    remembered::setframegeometry(saveGeometry());
    // The list windows delete their trees while the front end is still there.
    std::vector<ListWindow*> open = m_windows;
    for (ListWindow* w : open)
        delete w;
}

void MainFrame::buildactions()
{
    for (const ActionDef& row : actiontable()) {
        auto* a = new QAction(this);
        if (!row.text && !row.label) {
            a->setSeparator(true);
        } else {
            a->setText(tr(row.text ? row.text : row.label));
            if (row.label)
                a->setIconText(tr(row.label));
        }
        a->setData(row.number);
        if (row.icon)
            a->setIcon(svgicon(iconpath(QLatin1String(row.icon))));
        // A menu shows the first key beside its item; the keys themselves
        // are taken by the accelerator table, wherever the focus is.
        a->setShortcuts(QList<QKeySequence>(row.keys.begin(), row.keys.end()));
        if (row.why) {
            a->setEnabled(false);
            a->setToolTip(QString::fromUtf8(row.why));
        }
        connect(a, &QAction::triggered, this, [this, &row] { run(row); });
        m_actions.push_back(a);
    }
    for (const ActionDef* row : barorder())
        m_iconbar->addbutton(m_actions[static_cast<std::size_t>(row - actiontable().data())],
                             QLatin1String(row->icon));
}

void MainFrame::buildmenus()
{
    std::map<Place, QMenu*> menus;
    for (const Popup& p : popups)
        menus[p.place] = menuBar()->addMenu(tr(p.title));
    // Where a greyed item says why it is greyed.
    menus[Place::people]->setToolTipsVisible(true);
    m_windowmenu = menus[Place::window];
    connect(m_windowmenu, &QMenu::aboutToShow, this, &MainFrame::fillwindowmenu);

    auto* style = new HelpOnTheRight(basestylename(QApplication::style()));
    style->setParent(menuBar());
    menuBar()->setStyle(style);
    menuBar()->addSeparator();
    menus[Place::help] = menuBar()->addMenu(tr("&Help"));

    std::span<const ActionDef> rows = actiontable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Place place = rows[i].place;
        if (place == Place::fileopen && !menus.count(place))
            menus[place] = menus[Place::file]->addMenu(tr("&Open"));
        if (place != Place::window && menus.count(place))
            menus[place]->addAction(m_actions[i]);
    }
    fillwindowmenu();
}

void MainFrame::fillwindowmenu()
{
    m_windowmenu->clear();
    std::span<const ActionDef> rows = actiontable();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].place == Place::window)
            m_windowmenu->addAction(m_actions[i]);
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

void MainFrame::refreshcommands()
{
    // With no window, nothing takes an object's operation.
    static const Node nothing(nullptr, "", "", '0');
    const Node* current = &nothing;
    if (m_active && (m_active->document() || m_active->menu()))
        current = m_active->document() ? m_active->document() : m_active->menu();
    std::span<const ActionDef> rows = actiontable();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].handler == Handler::store && rows[i].code && !rows[i].why)
            m_actions[i]->setEnabled(current->takes(*rows[i].code));
}

void MainFrame::run(const ActionDef& action)
{
    // Keys reach here without the action: a greyed command does nothing.
    if (!m_actions[static_cast<std::size_t>(&action - actiontable().data())]->isEnabled())
        return;
    switch (action.handler) {
    case Handler::newwindow:
        // Opening the Main Menu is a Gopher request: it runs at the engine's
        // next wait, never inside another operation that is still busy.
        m_frontend.store(Command(op::gopher, rootdescriptor()));
        return;
    case Handler::about: {
        AboutBox box(this);
        box.exec();
        return;
    }
    case Handler::windowhelp: {
        WindowHelp box(this);
        box.exec();
        return;
    }
    case Handler::config:
        configure();
        m_iconbar->relayout();
        return;
    case Handler::interrupt:
        // Ctrl+C and the Interrupt command do what the wait window's Cancel does.
        m_frontend.cancelwait();
        return;
    case Handler::tabs:
        settabbed(!tabbed());
        options::store("window.tabs", tabbed() ? "yes" : "no");
        return;
    case Handler::tile:
        tile();
        return;
    case Handler::cascade:
        cascade();
        return;
    case Handler::closeall:
        m_mdi->closeAllSubWindows();
        return;
    case Handler::arrangeicons:
        arrangeminimised();
        return;
    case Handler::store:
        break;
    }
    if (action.code)
        m_frontend.store(Command(*action.code));
}

namespace {

// The windows Cascade and Tile arrange, in the order they were opened: a
// maximised one is brought back to its normal size first, or it would hide
// the rest.
QList<QMdiSubWindow*> arranged(QMdiArea* area)
{
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isMinimized() || sub->isHidden())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        shown.push_back(sub);
    }
    return shown;
}

int captionheight(QMdiSubWindow* sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    return sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
}

}

// Each window a caption's height below and right of the one before, the
// last opened in front: every caption shows above the windows opened later.
// Past the area's edge the steps start again from its corner.
void MainFrame::cascade()
{
    QList<QMdiSubWindow*> shown = arranged(m_mdi);
    if (shown.isEmpty())
        return;
    const QSize area = m_mdi->viewport()->size();
    const int step = captionheight(shown.front()) + 4;
    int at = 0;
    for (QMdiSubWindow* sub : shown) {
        QSize size = sub->sizeHint().boundedTo(area);
        if (at + size.width() > area.width() || at + size.height() > area.height())
            at = 0;
        sub->setGeometry(QRect(QPoint(at, at), size));
        sub->raise();
        at += step;
    }
    m_mdi->setActiveSubWindow(shown.back());
}

bool MainFrame::tabbed() const
{
    return m_mdi->viewMode() == QMdiArea::TabbedView;
}

void MainFrame::settabbed(bool on)
{
    m_mdi->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (on) {
        m_mdi->setTabsClosable(true);
        m_mdi->setTabsMovable(true);
    }
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        if (actiontable()[i].handler == Handler::tabs) {
            m_actions[i]->setCheckable(true);
            m_actions[i]->setChecked(on);
        }
}

void MainFrame::tile()
{
    arranged(m_mdi);
    m_mdi->tileSubWindows();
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
    auto* w = new ListWindow(*this);
    m_mdi->addSubWindow(w);
    m_windows.push_back(w);
    if (first)
        w->showMaximized();
    else
        w->show();
    m_mdi->setActiveSubWindow(w);
    m_active = w;
    return w;
}

void MainFrame::going(ListWindow& window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &window), m_windows.end());
    if (m_active == &window)
        m_active = nullptr;
    retitle();
    // The window that takes over from a maximised one fills the area too,
    // once the MDI area has let the old one go.
    if (window.isMaximized() && !m_windows.empty())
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

void MainFrame::rowselected(ListWindow& window, int row)
{
    // A document shown is left as a double-click leaves it, so that choose
    // opens the row the user moved to.
    window.chooserow(row);
    m_frontend.setstatus(String());
    retitle();
    refreshcommands();
}

void MainFrame::leavedocument(ListWindow& window)
{
    if (!window.document())
        return;
    window.chooserow(window.selectedrow());
    retitle();
}

// Windows that show the same menu are told apart by a number after the
// first, in the order they were opened.
void MainFrame::retitle()
{
    std::map<QString, int> seen;
    for (ListWindow* w : m_windows) {
        // A document opened with no menu before it (an address given at the
        // start) names the window alone: "Wait..." is over once it shows.
        QString shown = w->documentname();
        bool alone = !shown.isEmpty() && !w->captioned();
        QString title = alone ? shown : w->menucaption();
        int n = ++seen[title];
        if (n > 1)
            title += QStringLiteral(":%1").arg(n);
        if (!alone && !shown.isEmpty())
            title += QStringLiteral(" - ") + shown;
        w->setWindowTitle(title);
    }
}

void MainFrame::showuser(const QString& text)
{
    m_user->setText(text);
}

void MainFrame::showsecurity(const QString& text)
{
    m_security->setText(text);
    m_security->setVisible(!text.isEmpty());
}

void MainFrame::showasremembered()
{
    // Without a window manager maximising does nothing; the frame then still
    // covers the screen.
    if (restoreGeometry(remembered::framegeometry())) {
        show();
        return;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void MainFrame::rowchosen(ListWindow& window, int row)
{
    int index = window.chooserow(row);
    if (index < 0)
        debug("Menu overflow!!!");
    debug("About to choose with row of " + std::to_string(index));
    m_frontend.store(Command(op::choose));
}

const ActionDef* MainFrame::keyaction(QKeyCombination key) const
{
    auto mods = key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                           Qt::MetaModifier);
    QKeyCombination plain(mods, key.key());
    for (const ActionDef& row : actiontable())
        if (std::find(row.keys.begin(), row.keys.end(), plain) != row.keys.end())
            return &row;
    return nullptr;
}

bool MainFrame::accelerator(QKeyCombination key)
{
    const ActionDef* action = keyaction(key);
    if (!action)
        return false;
    if (m_active && (action->number == cmd::lineup || action->number == cmd::linedown)) {
        // The arrows move the list's highlight, so they are about the menu.
        leavedocument(*m_active);
        m_active->moveselection(action->number == cmd::lineup ? -1 : 1);
    }
    run(*action);
    return true;
}

bool MainFrame::panelkey(QWidget* widget, QKeyCombination key)
{
    auto* pane = qobject_cast<ListPane*>(widget->parentWidget());
    if (!pane || widget != pane->panel())
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (key.keyboardModifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        break;
    }
    // Ctrl+C copies a selection; while the engine works, or with nothing
    // selected, it interrupts as the accelerator table says.
    return key == QKeyCombination(Qt::ControlModifier, Qt::Key_C) && m_waiting &&
           pane->panel()->textCursor().hasSelection();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs have their own keyboard handling; an open menu bar keeps its arrows.
    if (!widget || widget->window() != this || qobject_cast<QMenuBar*>(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Pause arrives as the X keysym Break, for which Qt has no key.
    constexpr quint32 breakkeysym = 0xff6b;
    QKeyCombination combination = key->keyCombination();
    if (key->key() == 0 && key->nativeVirtualKey() == breakkeysym)
        combination = QKeyCombination(key->modifiers() | Qt::ControlModifier, Qt::Key_Pause);
    if (event->type() == QEvent::ShortcutOverride) {
        // The key comes as a key press, which the accelerator table takes,
        // rather than as a menu item's shortcut.
        if (!keyaction(combination))
            return false;
        event->accept();
        return true;
    }
    if (panelkey(widget, combination)) {
        // Enter is the list's: in the text it does nothing, and it goes no
        // further up to the frame, which would open the list's row.
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    return accelerator(combination);
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // Quitting goes through the engine, which ends its loop and then the program.
    event->ignore();
    m_frontend.store(Command(op::quit));
}
