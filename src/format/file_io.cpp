#include "format/file_io.h"

#include "calc/messages.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace {
struct KnownError {
    int code;
    const char* russian;
};

// The system errors a user can do something about.
const KnownError kKnownErrors[] = {
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "превышена дисковая квота"},
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {EROFS, "файловая система доступна только для чтения"},
    {ENOENT, "файл или папка не найдены"},
    {ENOTDIR, "часть пути не является папкой"},
    {EISDIR, "это папка, а не файл"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EIO, "ошибка ввода-вывода"},
    {EFBIG, "файл слишком велик"},
    {EMFILE, "открыто слишком много файлов"},
};
} // namespace

namespace {
std::optional<QString> knownSystemError(int code) {
    for (const KnownError& e : kKnownErrors)
        if (e.code == code) return QString::fromUtf8(e.russian);
    return std::nullopt;
}
} // namespace

QString russianFileError(const QFileDevice& file, int systemError) {
    // Qt keeps only the text of the system error, sometimes inside a sentence of its own; the
    // error number seen right after the failing call names a cause Qt left unsaid (a short write).
    const QString text = file.errorString();
    for (const KnownError& e : kKnownErrors)
        if (text.contains(QString::fromLocal8Bit(std::strerror(e.code)), Qt::CaseInsensitive))
            return QString::fromUtf8(e.russian);
    if (const auto known = knownSystemError(systemError)) return *known;
    switch (file.error()) {
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::RenameError:
        return QStringLiteral("не удалось заменить файл");
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет прав доступа");
    case QFileDevice::ResourceError:
        return QStringLiteral("не хватает ресурсов системы");
    default:
        return QStringLiteral("ошибка файловой системы");
    }
}

std::optional<QString> notAWritableTarget(const QString& path) {
    const QFileInfo info(path);
    // exists() and isFile() follow links: a link to a regular file is written through.
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("ссылка ведёт к несуществующему файлу; выберите другое имя");
    if (info.exists() && !info.isFile()) return QStringLiteral("это не обычный файл; выберите другое имя");
    return std::nullopt;
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_file(new QSaveFile(path)), m_path(path) {
    // The temporary file is renamed over the target: a device, a FIFO or a folder there would be
    // replaced by an ordinary file.
    m_failure = notAWritableTarget(path);
    errno = 0;
    if (!m_failure && !m_file->open(QIODevice::WriteOnly)) m_failure = russianFileError(*m_file, errno);
}

AtomicFileWriter::~AtomicFileWriter() {
    delete m_file; // uncommitted: the old file stays
}

void AtomicFileWriter::write(const QByteArray& data) {
    if (m_failure) return;
    // A short write is a failure too.
    errno = 0;
    if (m_file->write(data) != data.size() || !m_file->flush()) m_failure = russianFileError(*m_file, errno);
}

std::optional<QString> AtomicFileWriter::commit() {
    // Flushed before the commit so that a full disk shows here.
    errno = 0;
    if (!m_failure && !m_file->flush()) m_failure = russianFileError(*m_file, errno);
    // Checked again: the target may have changed while the data was written.
    if (!m_failure) m_failure = notAWritableTarget(m_path);
    if (m_failure) {
        m_file->cancelWriting();
        return m_failure;
    }
    errno = 0;
    if (!m_file->commit()) return russianFileError(*m_file, errno);
    return std::nullopt;
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data) {
    AtomicFileWriter file(path);
    file.write(data);
    return file.commit();
}

std::optional<QString> notARegularFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("файл не найден");
    if (info.isDir()) return QStringLiteral("это папка, а не файл");
    if (!info.isFile()) return QStringLiteral("это не обычный файл (канал, устройство или сокет)");
    return std::nullopt;
}

bool saveFile(const QString& path, const QByteArray& data, const QString& what) {
    if (const auto failure = writeFileAtomically(path, data)) {
        showMessage(QStringLiteral("Не удалось сохранить %1 в файл «%2»: %3").arg(what, path, *failure));
        return false;
    }
    return true;
}
