#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "engine/frontend.h"

class QLineEdit;
class QPushButton;

// The configuration dialog: its Hosts button opens the hosts dialog; the
// others are there but not yet available.
class ConfigDialog final : public QDialog {
    Q_OBJECT
public:
    ConfigDialog(std::function<void()> hosts, QWidget* parent);

    QPushButton* button(const QString& text) const;

private:
    std::function<void()> m_hosts;
};

// The sixteen host fields in their order; Ok hands them back edited.
class HostsDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int fieldlimit = 99;

    HostsDialog(const HostFields& fields, QWidget* parent);

    HostFields fields() const;
    QLineEdit* edit(std::size_t i) const { return m_edits[i]; }

private:
    std::array<QLineEdit*, 16> m_edits{};
};
