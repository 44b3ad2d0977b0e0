// Entry point of the stavik executable.

#include <cstdio>

#include <wx/init.h>

#include "stkHelpers.h"

int main(int argc, char** argv) {
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    std::printf("Stavik %s\n", static_cast<const char*>(GetVersion().utf8_str()));
    std::printf("The desktop window is not available yet.\n");
    return 0;
}
