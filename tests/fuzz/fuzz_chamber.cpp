// Any chamber text: never a crash or undefined behaviour; a read gives what its three values give
// one by one, and the tooltip's description is made without fault.
#include "calc/chamber_state.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ChamberReading reading = readChamberText(text);
    const auto values = splitChamberText(text);
    if (!reading.empty)
        for (int i = 0; i < 3; ++i)
            if (reading.values[i] != values[i].number) std::abort();
    if (describeChamberText(text).isEmpty()) std::abort();
    return 0;
}
