// The program's entry point, built once as RVK and once as RVK2.
#include <string>
#include <vector>

#include "CRVKApp.h"
#include "framework/WidgetApplication.h"

#ifndef RVK_INSTANCE_NUMBER
#error "RVK_INSTANCE_NUMBER names the program (1 RVK, 2 RVK2)"
#endif

int main(int argc, char** argv) {
    InstanceNumber = RVK_INSTANCE_NUMBER;
    rvk::framework::WidgetApplication application(argc, argv);
    // Skips the program name. With argc 0 the range is empty rather than starting past its end.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    theApp.SetArguments(std::move(arguments));
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 0;
    }
    const int code = application.Run();
    const int exitCode = theApp.ExitInstance();
    // A nonzero code from the event loop wins; otherwise ExitInstance decides. After a failed
    // InitInstance its result is ignored and 0 returned.
    return code != 0 ? code : exitCode;
}
