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
    void StoreInletStates(const QString& buttonName);
    void ShowInletStates(const QString& buttonName);
    const QString& currentGroupButton() const { return m_curInsideBtnName; }
    QLineEdit* field(int number) const { return m_fields[number - 1]; } // LabeledEdit1 .. 6

signals:
    void edited(); // the engineer typed into a field
    // A store: the state in front of one seal of the group, for the document to take.
    void inletStored(Group group, Seal seal, const TSteamState& state);

private:
    QString m_curInsideBtnName;
    std::array<QLineEdit*, 6> m_fields{};
    QLabel* m_title; // which group the panel shows
};
