#pragma once
// The real link: SG_IO on the drive's device node, opened at its first command and kept open.
#include "ScsiLink.h"

#include <mutex>
#include <string>

namespace rvk::aspi::sgio {

class SgioLink : public ScsiLink {
public:
    explicit SgioLink(std::string path);
    ~SgioLink() override;
    SgioLink(const SgioLink&) = delete;
    SgioLink& operator=(const SgioLink&) = delete;

    SgioOutcome Execute(ScsiCommand& command) override;

private:
    int Descriptor(SgioOutcome& outcome);

    std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;
};

} // namespace rvk::aspi::sgio
