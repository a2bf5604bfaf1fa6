#pragma once

#include <QAbstractTableModel>

#include <cstddef>
#include <string_view>

#include "engine/rowtext.h"

// The rows of a list window as an item model: the engine's row texts kept
// in one compact store and turned into display text only for the rows the
// view draws, so a menu of many thousand rows costs their bytes and no item
// object each. Rows added go out to the view in one step when published.
class RowModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowModel(QObject* parent) : QAbstractTableModel(parent) {}

    void clear();
    void add(std::string_view row);
    // Tells the view about the rows added since the last time.
    void publish();
    std::size_t size() const { return m_rows.size(); }
    std::string_view row(std::size_t i) const { return m_rows.row(i); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    RowText m_rows;
    int m_published = 0;
};
