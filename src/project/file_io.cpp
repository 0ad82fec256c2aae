/*
 * Puts file failures into Russian words, replaces files through a temporary one, and tells regular
 * files from everything else. The writer turns each failing step into a reason through
 * russianFileError, while the path check has fixed texts of its own. Success is an empty optional
 * in both, so a caller that finds a value has found a failure.
 */
#include "project/file_io.h"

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
    {ENOENT, "нет такого файла или папки"},
    {ENOTDIR, "часть пути не является папкой"},
    {EISDIR, "это папка, а не файл"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EIO, "ошибка ввода-вывода"},
    {EFBIG, "файл слишком велик"},
    {EMFILE, "открыто слишком много файлов"},
};
} // namespace

// Compares the error text with strerror of each known code, so the match does not depend on the
// language the C library answers in. If none matches, the broader category from error() picks the
// words.
QString russianFileError(const QFileDevice& file) {
    // Qt keeps only the text of the system error; it is the C library's (or Qt's same) wording.
    const QString text = file.errorString();
    for (const KnownError& e : kKnownErrors)
        if (text.compare(QString::fromLocal8Bit(std::strerror(e.code)), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(e.russian);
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

// Empty data is no failure: the zero bytes written equal its size, and an empty file is committed.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return russianFileError(file);
    // A short write is a failure too; flush before the commit so that a full disk shows here.
    if (file.write(data) != data.size() || !file.flush()) {
        // Taken before cancelWriting, which puts its own error in place of the real one.
        const QString reason = russianFileError(file);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return russianFileError(file);
    return std::nullopt;
}

std::optional<QString> notARegularFile(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone ends here.
    if (!info.exists()) return QStringLiteral("нет такого файла");
    if (info.isDir()) return QStringLiteral("это папка, а не файл");
    if (!info.isFile()) return QStringLiteral("это не обычный файл (канал, устройство или сокет)");
    return std::nullopt;
}
