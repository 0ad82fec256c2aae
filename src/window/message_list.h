#pragma once
#include <QDockWidget>

class QCheckBox;
class QListWidget;

// Every message of the last calculation, in order, with the group and seal it came from. It stays
// after the boxes are closed; its check box (remembered between runs of the program) lets the
// engineer read the messages here only, without the boxes.
class MessageList : public QDockWidget {
    Q_OBJECT
public:
    explicit MessageList(QWidget* parent);
    void clear();
    // `detail` names the chamber or section the message concerns ("камера 3, «abc»"), after the
    // text; the item then leads to it (double click or Enter).
    void add(const QString& where, const QString& text, const QString& detail = QString(), int group = -1,
             int chamber = -1, int section = -1);
    QStringList texts() const; // the messages alone, in order
    int count() const;
    bool listOnly() const;

signals:
    // A message with a place was opened: its group and chamber or section (-1 where none).
    void placeActivated(int group, int chamber, int section);

private:
    QListWidget* m_list;
    QCheckBox* m_listOnly;
};
