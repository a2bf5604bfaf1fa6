#include "winui/rowmodel.h"

#include "winui/qtstring.h"

void RowModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_published = 0;
    endResetModel();
}

void RowModel::add(std::string_view row)
{
    m_rows.add(row);
}

void RowModel::publish()
{
    int total = static_cast<int>(m_rows.size());
    if (total == m_published)
        return;
    beginInsertRows(QModelIndex(), m_published, total - 1);
    m_published = total;
    endInsertRows();
}

int RowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_published;
}

int RowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant RowModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_published)
        return {};
    bool utf8 = true;
    return toqt(m_rows.row(static_cast<std::size_t>(index.row())), utf8);
}
