#include "DriveListLines.h"

#include <algorithm>
#include <cstdio>

#include "CScsiDevice.h"
#include "CScsiDeviceList.h"

namespace rvk::tools {

std::vector<std::string> DriveListLines(const CScsiDeviceList* list,
                                        CScsiDevice* const (&devices)[kDeviceTableSize]) {
    std::vector<std::string> lines;
    const ScsiAdapterInfo* first = list ? list->GetAdapterInfo(0) : nullptr;
    if (!first) return lines;
    const uint32_t devicesListed = std::min<uint32_t>(list->m_deviceCount, kDeviceTableSize);
    for (uint32_t h = 0; h < list->m_adapterCount; ++h)
        for (uint32_t t = 0; t < first->maxTargets; ++t) {
            const CScsiDevice* found = nullptr;
            for (uint32_t k = 0; k < devicesListed; ++k)
                if (devices[k] && devices[k]->m_haId == h && devices[k]->m_target == t)
                    found = devices[k];
            if (!found || found->m_name.empty()) continue;
            char line[160];
            std::snprintf(line, sizeof line,
                          "      %.1d               %.2d            %-23.23s      %s", int(h),
                          int(t), found->m_name.c_str(), found->m_revision.c_str());
            lines.push_back(line);
        }
    return lines;
}

} // namespace rvk::tools
