// Any text given to the number grammar, with either separator: never a crash or undefined
// behaviour; what it accepts is a finite number that its own 17-digit text reads back as.
#include "calc/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        const auto value = parseFloat(text, separator);
        if (!value) continue;
        if (!std::isfinite(*value)) std::abort();
        const auto again = parseFloat(formatGeneral(*value, 17, separator), separator);
        if (!again || *again != *value) std::abort();
    }
    if (const auto whole = parseInteger(text)) {
        const auto again = parseInteger(QString::number(*whole));
        if (!again || *again != *whole) std::abort();
    }
    return 0;
}
