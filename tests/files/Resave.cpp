// Loads a test file into a CD document (a DVD one for a name ending in ".yrn") and stores it
// again by the program's own atomic save:
//   files_resave IN OUT
// Boxes go to the standard error; exit 1 when the file was refused or could not be stored.
#include <cstdio>
#include <memory>
#include <string>

#include "CDVDDoc.h"
#include "CRVKDoc.h"
#include "framework/Application.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    // The program's boxes, with nobody to answer them, are written to the standard error.
    rvk::framework::Application application(argc, argv);
    const std::string in = argv[1];
    const bool dvd = in.size() >= 4 && in.compare(in.size() - 4, 4, ".yrn") == 0;
    std::unique_ptr<CRVKDoc> doc = dvd ? std::make_unique<CDVDDoc>() : std::make_unique<CRVKDoc>();
    doc->m_bAutoDelete = false;
    const bool ok = doc->OnOpenDocument(in) && doc->OnSaveDocument(argv[2]);
    doc->OnCloseDocument();
    return ok ? 0 : 1;
}
