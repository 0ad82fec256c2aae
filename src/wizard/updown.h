#pragma once
#include <QWidget>

class QLineEdit;

// Up-down arrows beside a whole-number field: they step the number in the field by one within
// [min, max] and write it back; the field itself still takes any typed text.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int min, int max, QWidget* parent);
    void step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy;
    int m_min, m_max;
    int m_position;
};
