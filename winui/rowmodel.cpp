#include "winui/rowmodel.h"

#include <algorithm>

#include "winui/qtstring.h"

void RowModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_headers.clear();
    m_published = 0;
    endResetModel();
}

void RowModel::setcolumns(const QStringList& headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void RowModel::addfields(const std::vector<String>& fields)
{
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            joined += '\t';
        // A TAB inside a field would start the next column.
        std::size_t from = joined.size();
        joined += fields[i].str();
        std::replace(joined.begin() + static_cast<std::ptrdiff_t>(from), joined.end(), '\t', ' ');
    }
    // Rows before the first with fields have none.
    while (m_fields.size() + 1 < m_rows.size())
        m_fields.add({});
    m_fields.add(joined);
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
    return parent.isValid() ? 0 : 1 + static_cast<int>(m_headers.size());
}

namespace {

// Field number n of a row's TAB-joined fields; empty past the last.
std::string_view field(std::string_view joined, int n)
{
    for (; n > 0; --n) {
        std::size_t tab = joined.find('\t');
        if (tab == std::string_view::npos)
            return {};
        joined.remove_prefix(tab + 1);
    }
    return joined.substr(0, joined.find('\t'));
}

bool isnumber(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}

std::string_view RowModel::cell(int row, int column) const
{
    auto r = static_cast<std::size_t>(row);
    if (m_headers.isEmpty())
        return m_rows.row(r);
    if (column == 0)
        return m_rows.row(r).substr(0, 1);
    return r < m_fields.size() ? field(m_fields.row(r), column - 1) : std::string_view();
}

QVariant RowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_published)
        return {};
    if (role == Qt::TextAlignmentRole && m_fields.size() > 0) {
        // Counts line up on their last digit.
        if (isnumber(cell(index.row(), index.column())))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    bool utf8 = true;
    return toqt(cell(index.row(), index.column()), utf8);
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 1 || section > m_headers.size())
        return {};
    return m_headers[section - 1];
}
