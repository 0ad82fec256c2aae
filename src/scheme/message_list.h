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
    void add(const QString& where, const QString& text);
    QStringList texts() const; // the messages alone, in order
    int count() const;
    bool listOnly() const;

private:
    QListWidget* m_list;
    QCheckBox* m_listOnly;
};
