// The toolkit's base library is initialised once for all unit tests; none of them needs a display.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 2;
    return RUN_ALL_TESTS();
}
