#include "document/project_lock.h"

#include "calc/messages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
constexpr int kTimeoutMs = 1000;
const QByteArray kRaise = "raise\n";
} // namespace

namespace {
// One socket per process, whichever window's lock came first; a request goes to every lock that
// holds a file.
QList<ProjectLock*>& locks() {
    static QList<ProjectLock*> all;
    return all;
}
QLocalServer*& server() {
    static QLocalServer* one = nullptr;
    return one;
}
} // namespace

ProjectLock::ProjectLock(QObject* parent) : QObject(parent) {
    locks().append(this);
    if (server()) return;
    server() = new QLocalServer;
    // Only this user's processes may talk to it; all it ever does is bring the window forward.
    server()->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name); // a socket left by an earlier process of the same id
    server()->listen(name);
    QObject::connect(server(), &QLocalServer::newConnection, [] {
        while (QLocalSocket* socket = server()->nextPendingConnection()) {
            // One short line is all a request is; anything else is dropped.
            const auto answer = [socket] {
                if (socket->property("answered").toBool() || socket->bytesAvailable() < kRaise.size()) return;
                socket->setProperty("answered", true);
                if (socket->read(kRaise.size()) == kRaise)
                    for (ProjectLock* lock : locks())
                        if (!lock->path().isEmpty()) emit lock->raiseRequested();
                socket->disconnectFromServer();
            };
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, answer);
            answer(); // what came with the connection
        }
    });
}

ProjectLock::~ProjectLock() {
    locks().removeAll(this);
    if (locks().isEmpty()) {
        delete server();
        server() = nullptr;
    }
}

QString ProjectLock::serverName(qint64 pid) {
    // The user's home in the name keeps two users' processes apart on one machine.
    const QByteArray home = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("sealcalc-%1-%2").arg(QString::fromLatin1(home)).arg(pid);
}

QString ProjectLock::lockPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".lock");
}

ProjectLock::Taken ProjectLock::take(const QString& path, bool raise) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (m_lock && absolute == m_path) return Taken::Yes;
    auto lock = std::make_unique<QLockFile>(lockPath(absolute));
    // Only a dead process's lock is stale, however old a live one is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            // A folder where no lock can be written (read-only, say): the file opens unlocked.
            release();
            m_path = absolute;
            return Taken::Yes;
        }
        qint64 pid = 0;
        QString host, application;
        if (raise && lock->getLockInfo(&pid, &host, &application)) {
            QLocalSocket socket;
            socket.connectToServer(serverName(pid));
            if (socket.waitForConnected(kTimeoutMs) && socket.write(kRaise) == kRaise.size() &&
                socket.waitForBytesWritten(kTimeoutMs))
                return Taken::Raised;
        }
        showMessage(QStringLiteral("Проект уже открыт в другом окне"));
        return Taken::Refused;
    }
    release();
    m_lock = std::move(lock);
    m_path = absolute;
    return Taken::Yes;
}

void ProjectLock::release() {
    m_lock.reset(); // unlocks and removes the lock file
    m_path.clear();
}
