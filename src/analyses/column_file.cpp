#include "analyses/column_file.h"

#include <QDir>
#include <limits>

ColumnFile::ColumnFile(int columns, int blockRows)
    : columns_(columns), blockRows_(blockRows), block_(std::size_t(columns) * std::size_t(blockRows)),
      file_(QDir::tempPath() + QStringLiteral("/sealcalc-samples-XXXXXX")) {}

void ColumnFile::append(std::span<const double> row) {
    for (int c = 0; c < columns_ && c < int(row.size()); ++c)
        block_[std::size_t(c) * blockRows_ + inBlock_] = row[c];
    ++rows_;
    if (++inBlock_ == blockRows_) flush();
}

void ColumnFile::flush() {
    const qint64 bytes = qint64(block_.size() * sizeof(double));
    // Once a block is kept in memory every later one is too: the file holds a prefix of the rows.
    // A temporary folder that does not exist reads as an empty path: no file then, not one in /.
    if (written_ == 0 && !fileOk_ && memory_.empty() && !QDir::tempPath().isEmpty())
        fileOk_ = file_.open();
    if (memory_.empty() && fileOk_) {
        if (file_.seek(written_ * bytes) && file_.write(reinterpret_cast<const char*>(block_.data()), bytes) == bytes &&
            file_.flush()) {
            ++written_;
            inBlock_ = 0;
            return;
        }
        fileOk_ = false;
    }
    memory_.push_back(block_);
    inBlock_ = 0;
}

std::vector<double> ColumnFile::column(int c) {
    std::vector<double> out;
    out.reserve(std::size_t(rows_));
    const qint64 bytes = qint64(block_.size() * sizeof(double));
    const qint64 part = qint64(blockRows_) * qint64(sizeof(double));
    std::vector<double> read(std::size_t(blockRows_), 0.0);
    for (int b = 0; b < written_; ++b) {
        // A block the disk will not give back reads as no values, as a sample without a solution.
        const bool ok = file_.seek(b * bytes + c * part) &&
                        file_.read(reinterpret_cast<char*>(read.data()), part) == part;
        if (!ok) read.assign(read.size(), std::numeric_limits<double>::quiet_NaN());
        out.insert(out.end(), read.begin(), read.end());
    }
    for (const std::vector<double>& m : memory_)
        out.insert(out.end(), m.begin() + std::ptrdiff_t(c) * blockRows_, m.begin() + std::ptrdiff_t(c + 1) * blockRows_);
    out.insert(out.end(), block_.begin() + std::ptrdiff_t(c) * blockRows_,
               block_.begin() + std::ptrdiff_t(c) * blockRows_ + inBlock_);
    return out;
}
