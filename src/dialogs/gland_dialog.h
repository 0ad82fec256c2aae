#pragma once
// "Расчёт → Система уплотнений…": the headers of the gland system and how every chamber is known
// (typed, closed, or piped to a header), with each header's source, desuperheater and limits.
// Everything by keyboard, as in a spreadsheet: arrows move between cells and never change a value;
// typing or F2 edits a header's cell; a connection's or a source header's list opens on F2, Enter
// or Alt+Down; Space ticks "свободный". Escape with changes asks first. Below them: the turbine
// hall, and each seal's outer section to it (ticked where the seal has one).
#include "model/project.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>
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
    const Hall& hall() const { return m_hall; }
    const std::vector<OuterSection>& outerSections() const { return m_outer; }

    QTableWidget* headerTable() const { return m_headerTable; }
    QTableWidget* connectionTable() const { return m_connectionTable; }
    QTableWidget* outerTable() const { return m_outerTable; }

    // "Типовая схема": the plant's usual layout over what the tables hold; false (after saying
    // why) when a header as typed is not valid.
    bool applyTypicalLayout();

    void accept() override;
    void reject() override;

    // A connection as the list offers it: what the engineer reads, and what the file calls it.
    struct Choice {
        QString title, key;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeaderButtons {
        class QPushButton *add, *remove, *typical;
    };
    // The dialog's parts, top to bottom, then what the header buttons do.
    HeaderButtons buildHeaders(class QVBoxLayout* layout);
    void buildConnections(QVBoxLayout* layout);
    void buildAirSide(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout);
    void connectHeaderButtons(const HeaderButtons& buttons);
    void addHeader(const GlandHeader& header);
    void fill(const Project& project);
    void refreshChoices();
    // The headers as typed; nothing (after saying why) when one is not valid.
    std::optional<std::vector<GlandHeader>> readHeaders();
    // A header's source, desuperheater and limits from row r; false (after saying why) when not valid.
    bool readSource(int r, GlandHeader& h);
    // The connections as the table holds them, into m_chambers.
    bool readConnections();
    bool readOrifice(int row, std::optional<Orifice>& orifice);
    QString rowTitle(int row) const;
    void complainConnection(int row, int column, const QString& text);
    void fillOuter(const Project& project);
    // The hall and the outer sections as typed, checked against the headers and connections;
    // false (after saying why) when one is not valid.
    bool readAirSide(const std::vector<GlandHeader>& headers);
    void markOuterFaults(int row);
    void complainOuter(int row, int column, const QString& text);
    void complain(int row, int column, const QString& text);
    // Every cell's text and tick, to tell whether anything was changed.
    QStringList snapshot() const;

    Project m_project;
    QTableWidget* m_headerTable;
    QTableWidget* m_connectionTable;
    QTableWidget* m_outerTable;
    class QLineEdit *m_hallP, *m_hallT;
    QLabel* m_error;
    Hall m_hall;
    std::array<std::pair<QString, double>, 2> m_hallShown; // the hall's p and t: text shown, value
    std::vector<OuterSection> m_outer;
    std::vector<std::pair<Group, Seal>> m_outerRows;
    std::vector<GlandHeader> m_result;
    std::array<std::vector<ChamberNode>, 3> m_chambers;
    struct Row {
        Group group;
        int chamber;
    };
    std::vector<Row> m_rows;
    std::vector<Choice> m_choices; // "задана", "закрыта", then the headers
    std::vector<Choice> m_sources; // "—" (none), then the headers
    QStringList m_opened;          // the snapshot as the dialog opened
};
