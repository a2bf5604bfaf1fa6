#pragma once

#include <QMdiSubWindow>

#include "engine/frontend.h"
#include "winui/listhost.h"
#include "winui/listpane.h"

class PanelLoader;

// An MDI child showing one object tree: the engine's rows go to the list, its
// texts to the panel. The window holds no protocol state: what the user does
// in it goes to its host; closing it deletes the tree it shows.
class ListWindow final : public QMdiSubWindow, public Window {
    Q_OBJECT
public:
    explicit ListWindow(ListHost& host, QWidget* parent = nullptr);
    ~ListWindow() override;

    void clear() override;
    void addline(const String& line) override;
    void selectrow(int row) override;
    int selectedrow() const override;
    int rowcount() const override;
    void settext(String text) override;
    // A Rich Text document, its bold runs in bold.
    void setrichtext(String text, const BoldRuns& bold) override;
    // Centres those paragraphs of a Rich Text document.
    void centre(const std::vector<std::size_t>& lines) override;
    void setcaption(const String& text) override;

    ListPane* pane() const { return m_pane; }
    // The caption the engine gave, and the name of the document shown, if any.
    const QString& menucaption() const { return m_caption; }
    QString documentname() const;
    // Moves the selection by delta rows, kept within the list; the menu is not told.
    void moveselection(int delta);
    // Closed by the user while the engine was busy with it: closed at the next wait.
    bool closepending() const { return m_closepending; }

    // Cascading gives every window this size: most of the MDI area.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ListHost& m_host;
    ListPane* m_pane;
    // Owned by the panel it fills.
    PanelLoader* m_loader;
    QString m_caption;
    bool m_closepending = false;
};
