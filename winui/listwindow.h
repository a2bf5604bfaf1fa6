#pragma once

#include <QMdiSubWindow>
#include <QTimer>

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
    // Rows with fields show in columns under a header, their widths as the
    // user last left them for that kind of list.
    void setcolumns(const Columns& columns) override;
    void addrow(const String& line, const std::vector<String>& fields) override;
    void selectrow(int row) override;
    int selectedrow() const override;
    int rowcount() const override;
    void settext(String text) override;
    // A plain text's file is shown a window at a time, read as the user scrolls.
    bool showfile(const String& file) override;
    // A Rich Text document, its bold runs in bold.
    void setrichtext(String text, const BoldRuns& bold) override;
    // Centres those paragraphs of a Rich Text document.
    void centre(const std::vector<std::size_t>& lines) override;
    void setcaption(const String& text) override;

    ListPane* pane() const { return m_pane; }
    // The caption the engine gave, and the name of the document shown, if any.
    const QString& menucaption() const { return m_caption; }
    // Whether a menu has named the window yet ("Wait..." until then).
    bool captioned() const { return m_captioned; }
    QString documentname() const;
    // The text the engine gave list row (0-based), whatever columns show it.
    QString rowtext(int row) const;
    // Moves the selection by delta rows, kept within the list, and clears the
    // panel as a click on another row does; the menu is not told.
    void moveselection(int delta);
    // Closed by the user while the engine was busy with it: closed at the next wait.
    bool closepending() const { return m_closepending; }

    // Cascading gives every window this size: most of the MDI area.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the columns' widths to the settings.
    void keepwidths();

    ListHost& m_host;
    ListPane* m_pane;
    // Owned by the panel it fills.
    PanelLoader* m_loader;
    QString m_caption;
    bool m_captioned = false;
    bool m_closepending = false;
    // Set while the engine moves the selection: the user did not.
    bool m_quiet = false;
    // The settings word the columns' widths are kept under; null without columns.
    const char* m_columnskey = nullptr;
    bool m_placingcolumns = false;
    QTimer* m_keepwidths;
};
