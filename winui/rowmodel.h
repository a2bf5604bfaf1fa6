#pragma once

#include <QAbstractTableModel>

#include <QStringList>

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/string.h"

#include "engine/rowtext.h"

// The rows of a list window as an item model: the engine's row texts kept
// in one compact store and turned into display text only for the rows the
// view draws, so a menu of many thousand rows costs their bytes and no item
// object each. Rows added go out to the view in one step when published.
// A menu with columns shows its rows' mark (the row text's first byte) and
// then their fields, one column each, under the headers it named.
class RowModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowModel(QObject* parent) : QAbstractTableModel(parent) {}

    // No rows and no columns.
    void clear();
    void setcolumns(const QStringList& headers);
    bool hascolumns() const { return !m_headers.isEmpty(); }
    void add(std::string_view row);
    // The fields of the row added last.
    void addfields(const std::vector<String>& fields);
    // Tells the view about the rows added since the last time.
    void publish();
    std::size_t size() const { return m_rows.size(); }
    std::string_view row(std::size_t i) const { return m_rows.row(i); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // What row (0-based) shows in column.
    std::string_view cell(int row, int column) const;

    RowText m_rows;
    // Each row's fields joined by TABs, when there are columns.
    RowText m_fields;
    QStringList m_headers;
    int m_published = 0;
};
