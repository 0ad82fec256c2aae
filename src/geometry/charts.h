#pragma once
#include <QDialog>

class QLabel;

// A reference chart: a fixed picture at its own size, shown modally, closed by Escape.
class ChartWindow : public QDialog {
    Q_OBJECT
public:
    ChartWindow(const QString& name, const QString& caption, const QSize& outerSize, const QString& picture,
                const QSize& pictureSize, QWidget* mainWindow);
    QLabel* picture() const { return m_image; }
    // key: a virtual-key code; only Escape (27) does anything.
    void FormKeyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_image;
    QWidget* m_mainWindow;
    QSize m_outerSize;
    bool m_framed = false;
};

class TuyChart : public ChartWindow {
    Q_OBJECT
public:
    explicit TuyChart(QWidget* mainWindow);
};

class TkyChart : public ChartWindow {
    Q_OBJECT
public:
    explicit TkyChart(QWidget* mainWindow);
};
