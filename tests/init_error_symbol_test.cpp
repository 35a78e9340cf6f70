#include "init_error_symbol.h"

#include "init_error_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InitErrorSymbol, NamesEveryCodeAsTheLinuxLoaderDoes)
{
    // With no runtime loaded the loader answers from its own table, which on Linux is the
    // header's SDK: every value the enum can hold (0 to 2047) must read the same, named or not,
    // and every code the loader names must come from the generated table, not from the loader.
    std::size_t named = 0;
    for (int code = 0; code <= 2047; ++code) {
        const auto error = static_cast<vr::EVRInitError>(code);
        const std::string loader = vr::VR_GetVRInitErrorAsSymbol(error);
        EXPECT_EQ(initErrorSymbol(error), loader) << "code " << code;
        if (loader.rfind("Unknown error", 0) == 0)
            continue;
        ++named;
        const InitErrorName* row = nullptr;
        for (std::size_t i = 0; i < kInitErrorNameCount; ++i)
            if (kInitErrorNames[i].error == error)
                row = &kInitErrorNames[i];
        ASSERT_NE(row, nullptr) << "code " << code << " (" << loader << ") is not in the table";
        EXPECT_EQ(row->symbol, loader) << "code " << code;
    }
    EXPECT_EQ(kInitErrorNameCount, named) << "the table names codes the loader does not know";
}

} // namespace
