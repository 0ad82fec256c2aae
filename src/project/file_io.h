#pragma once
// Files the program reads and writes: only regular files are read, and a file is replaced only
// when every byte of the new content reached the disk.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Why a file operation failed, in Russian (the platform's texts are English).
QString russianFileError(const QFileDevice& file);

// Writes `data` to `path` through a temporary file that replaces the old one only after every
// byte was written and flushed; on any failure the old file stays as it was. Returns the reason
// of a failure, or nothing on success.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data);

// Nothing when `path` names a regular file (or a link to one); otherwise why it cannot be read
// as one: a FIFO or a device would make a reader wait forever.
std::optional<QString> notARegularFile(const QString& path);
