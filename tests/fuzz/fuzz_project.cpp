// Any bytes given to the project reader: never a crash, a hang or a leak; what it accepts it
// writes back and reads again to the same project.
#include "project/project_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ProjectReadResult r = parseProject(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!r.project) {
        if (r.error.isEmpty()) std::abort();
        return 0;
    }
    const QByteArray written = writeProject(*r.project);
    const ProjectReadResult again = parseProject(written);
    if (!again.project || writeProject(*again.project) != written) std::abort();
    return 0;
}
