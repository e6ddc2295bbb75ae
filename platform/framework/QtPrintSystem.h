#pragma once
// Jobs through Qt's own print support: PDF files (600 dpi, A4, margins of 6.35 mm) and the
// system's printers by name (Qt's CUPS plugin).
#include <memory>
#include <string>

#include "framework/PrintSystem.h"

class QIODevice;

namespace rvk::framework {

class QtPrintSystem : public PrintSystem {
public:
    bool Answers(std::string& error) override;
    std::string DefaultPrinter() override;
    std::unique_ptr<PrintSurface> Open(const PrintTarget& target, const std::string& docName,
                                       std::string& error) override;

    // A PDF job into a device (a file, a buffer); removeOnAbort names a file to delete when
    // the job is aborted.
    static std::unique_ptr<PrintSurface> OpenPdf(QIODevice* output, int orientation,
                                                 const std::string& docName,
                                                 const std::string& removeOnAbort);
};

} // namespace rvk::framework
