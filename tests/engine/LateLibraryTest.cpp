// Libraries opened when first needed: what is found, and what a missing library or function
// says.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/LateLibrary.h"

using namespace eng;

// Asks the library wrapper for one function in three situations (present, absent from a library
// that opens, and in a library that cannot be opened) and checks that the pointer, ok() and the
// error text agree.
TEST(LateLibrary, FindsFunctionsAndNamesWhatIsMissing) {
    struct Case {
        const char* soname;
        const char* function;
        std::string errorHas;  // empty: found
    };
    const Case cases[] = {
        {"libc.so.6", "strlen", ""},
        {"libc.so.6", "no_such_function_anywhere", "libc.so.6 has no function no_such_function"},
        {"libno-such-library.so.7", "strlen", "libno-such-library.so.7 is not installed"},
    };
    for (const Case& c : cases) {
        // Taking the type from std::strlen gives find the exact signature to fill in; the null
        // start lets the miss rows check that no pointer comes back.
        decltype(&std::strlen) f = nullptr;
        LateLibrary library(c.soname);
        library.find(c.function, f);
        EXPECT_EQ(library.ok(), c.errorHas.empty()) << c.soname << " " << c.function;
        if (c.errorHas.empty()) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f("four"), 4u);
        } else {
            EXPECT_EQ(f, nullptr);
            EXPECT_NE(library.error().find(c.errorHas), std::string::npos) << library.error();
        }
    }
}
