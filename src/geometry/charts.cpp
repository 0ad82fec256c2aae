#include "geometry/charts.h"

#include "geometry/virtual_keys.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

// The pictures live in a static library, whose resources must be registered by hand.
static void registerChartPictures() {
    Q_INIT_RESOURCE(charts);
}

ChartWindow::ChartWindow(const QString& name, const QString& caption, const QSize& outerSize,
                         const QString& picture, const QSize& pictureSize, QWidget* mainWindow)
    : QDialog(nullptr), m_mainWindow(mainWindow), m_outerSize(outerSize) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(outerSize);
    registerChartPictures();
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(0, 0, pictureSize.width(), pictureSize.height());
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image->setPixmap(QPixmap(picture));
}

void ChartWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The outer size is the window's size with its frame, where the platform reports one.
    const QSize frame = frameGeometry().size() - size();
    if (!m_framed && frame.isValid() && !frame.isNull()) {
        m_framed = true;
        resize(m_outerSize - frame);
    }
    if (m_mainWindow) {
        QRect frame = frameGeometry();
        frame.moveCenter(m_mainWindow->frameGeometry().center());
        move(frame.topLeft());
    }
}

void ChartWindow::FormKeyDown(int key) {
    if (key == kVirtualKeyEscape) close();
}

void ChartWindow::keyPressEvent(QKeyEvent* event) {
    // Only Escape does anything here; Enter, F5 and the rest are left alone.
    FormKeyDown(virtualKey(event->key()));
}

TuyChart::TuyChart(QWidget* mainWindow)
    : ChartWindow(QStringLiteral("uyChart"), QStringLiteral("График uy"), QSize(474, 664),
                  QStringLiteral(":/charts/uy.png"), QSize(464, 627), mainWindow) {}

TkyChart::TkyChart(QWidget* mainWindow)
    : ChartWindow(QStringLiteral("kyChart"), QStringLiteral("ky"), QSize(523, 732),
                  QStringLiteral(":/charts/ky.png"), QSize(512, 693), mainWindow) {}
