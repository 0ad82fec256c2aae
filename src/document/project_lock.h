#pragma once
// One project file, one window: while a window has a file open, a lock file beside it says so
// (its process id inside), and the window's process listens on a local socket through which
// another start of the program asks it to the front instead of opening the file a second time.
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

class ProjectLock : public QObject {
    Q_OBJECT
public:
    enum class Taken {
        Yes,     // this window has the file now
        Raised,  // another window has it and was asked to the front
        Refused, // another window has it and could not be asked: said so, nothing opened
    };
    explicit ProjectLock(QObject* parent = nullptr);
    ~ProjectLock() override;

    // Takes `path` for this window, giving up the file it had. A lock whose process is gone is a
    // crashed run's: it is taken over. With `raise` false another window's file is only refused.
    Taken take(const QString& path, bool raise = true);
    void release();
    const QString& path() const { return m_path; }

    // The local socket a process of the program listens on.
    static QString serverName(qint64 pid);
    static QString lockPath(const QString& path);

signals:
    // Another start of the program asked for the file this window has.
    void raiseRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};
