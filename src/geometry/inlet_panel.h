#pragma once
#include "model/turbine.h"
#include <QFrame>

#include <array>

class QLabel;
class QLineEdit;

// The inlet state panel: the steam states in front of the two seals of one group.
class InletPanel : public QFrame {
    Q_OBJECT
public:
    explicit InletPanel(QWidget* parent);

    // Group button click: stores the group shown last and shows the clicked one.
    void OnInsideBtnClick(const QString& buttonName);
    // Stores what was typed over what the fields showed; a field nobody typed into keeps the
    // document's value to every digit (the fields show 15).
    void StoreInletStates(const QString& buttonName);
    void ShowInletStates(const QString& buttonName);
    // One seal's three fields shown again from the shared state (after an undo, say), the other
    // seal's typing kept.
    void ShowInletState(const QString& buttonName, Seal seal);
    // A field holds typing not stored yet.
    bool typed() const;
    const QString& currentGroupButton() const { return m_curInsideBtnName; }
    QLineEdit* field(int number) const { return m_fields[number - 1]; } // LabeledEdit1 .. 6

signals:
    void edited(); // the engineer typed into a field
    // A store: the state in front of one seal of the group, for the document to take.
    void inletStored(Group group, Seal seal, const TSteamState& state);

private:
    QString m_curInsideBtnName;
    std::array<QLineEdit*, 6> m_fields{};
    std::array<QString, 6> m_shown; // each field's text as last shown or stored
    QLabel* m_title; // which group the panel shows
};
