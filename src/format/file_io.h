#pragma once
// Files the program reads and writes: only regular files are read, and a file is replaced only
// when every byte of the new content reached the disk.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Why a file operation failed, in Russian (the platform's texts are English). `systemError` is
// errno as it was right after the failing call, for the causes Qt does not put in its text.
QString russianFileError(const QFileDevice& file, int systemError = 0);

// Nothing when `path` may be written: it does not exist, or it is a regular file or a link to one.
// Otherwise why not: a FIFO, a device, a socket, a folder or a dangling link.
std::optional<QString> notAWritableTarget(const QString& path);

// Writes `data` to `path` through a temporary file that replaces the old one only after every
// byte was written and flushed; on any failure the old file stays as it was. Only regular files
// are written (a link to one is written through). Returns the reason
// of a failure, or nothing on success.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data);
// A file written piece by piece on the same terms: the old one is replaced only by commit(), after
// every piece reached the disk. A failed piece fails the rest and the commit.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    // Each piece goes to the disk at once, so that a full disk shows at the piece that found it.
    void write(const QByteArray& data);
    bool failed() const { return m_failure.has_value(); }
    // The reason of the first failure, or nothing when the file now has every piece.
    std::optional<QString> commit();

private:
    class QSaveFile* m_file;
    QString m_path;
    std::optional<QString> m_failure;
};

// The same for a file the engineer asked for: on a failure it says "Не удалось сохранить `what` в
// файл …" with the reason, and returns false.
bool saveFile(const QString& path, const QByteArray& data, const QString& what);

// Nothing when `path` names a regular file (or a link to one); otherwise why it cannot be read
// as one: a FIFO or a device would make a reader wait forever.
std::optional<QString> notARegularFile(const QString& path);
