#pragma once
// "Расчёт → Система уплотнений…": the headers of the gland system and how every chamber is known
// (typed, closed, or piped to a header). Everything by keyboard: the tables edit with F2 or by
// typing, the connection opens as a list, Space ticks "свободный".
#include "model/project.h"

#include <QDialog>
#include <QStringList>
#include <optional>
#include <array>
#include <vector>

class QLabel;
class QTableWidget;

class GlandDialog : public QDialog {
    Q_OBJECT
public:
    GlandDialog(const Project& project, QWidget* parent = nullptr);

    // What the engineer set, valid once the dialog was accepted.
    const std::vector<GlandHeader>& headers() const { return m_result; }
    const std::array<std::vector<ChamberNode>, 3>& chambers() const { return m_chambers; }

    QTableWidget* headerTable() const { return m_headerTable; }
    QTableWidget* connectionTable() const { return m_connectionTable; }

    void accept() override;

private:
    void addHeader(const GlandHeader& header);
    void refreshChoices();
    // The headers as typed; nothing (after saying why) when one is not valid.
    std::optional<std::vector<GlandHeader>> readHeaders();
    void complain(int row, int column, const QString& text);

    Project m_project;
    QTableWidget* m_headerTable;
    QTableWidget* m_connectionTable;
    QLabel* m_error;
    std::vector<GlandHeader> m_result;
    std::array<std::vector<ChamberNode>, 3> m_chambers;
    struct Row {
        Group group;
        int chamber;
    };
    std::vector<Row> m_rows;
    QStringList m_choices; // what a chamber's connection can be: "задана", "закрыта", the headers' ids
};

// The connection of a chamber as the dialog lists it: "задана", "закрыта", or the header's id.
QString connectionChoice(const ChamberNode& chamber);
