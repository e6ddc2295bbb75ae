// Placeholder until the end-of-test save lands.
#include "CRVKDoc.h"

bool CRVKDoc::SaveTestData() {
    return true;
}

bool CRVKDoc::AutoPrintResults() {
    return true;
}
