#pragma once
// Rows of numbers kept by column in a temporary file, so that a run of a million samples holds
// one column in memory at a time rather than every value of every sample. Where no temporary file
// can be made or written, the rows stay in memory: the run then costs memory, never its answer.
#include <QTemporaryFile>
#include <span>
#include <vector>

class ColumnFile {
public:
    explicit ColumnFile(int columns, int blockRows = 4096);
    // One row of `columns` numbers, after the rows appended before it.
    void append(std::span<const double> row);
    // Column c of every row appended, in order.
    std::vector<double> column(int c);
    int rows() const { return rows_; }
    bool onDisk() const { return written_ > 0; }

private:
    void flush();

    int columns_, blockRows_;
    int rows_ = 0;
    std::vector<double> block_; // the rows not yet written, by column: block_[c * blockRows_ + r]
    int inBlock_ = 0;
    QTemporaryFile file_;
    bool fileOk_ = false;
    int written_ = 0;                          // full blocks in the file
    std::vector<std::vector<double>> memory_;  // full blocks the file would not take, after those
};
