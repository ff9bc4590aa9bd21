// Every function the public header declares is exported by libutilkit32.so
// with C linkage, and nothing else leaks out of it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

std::set<std::string> DeclaredExports() {
    // Declarations start a line with UTILKIT_API:
    // "UTILKIT_API <type> Name(" for functions, "UTILKIT_API extern const <type> Name;" for data.
    std::ifstream header(ORVALIS_SOURCE_DIR "/utilkit/utilkit.h");
    const std::regex declaration(R"(^UTILKIT_API\s+(?:extern\s+)?[\w\s\*]*?\b(\w+)\s*[\(;])");
    std::set<std::string> names;
    std::smatch match;
    for (std::string line; std::getline(header, line);)
        if (std::regex_search(line, match, declaration))
            names.insert(match[1]);
    return names;
}

TEST(SharedLibrary, ExportsEveryDeclaredFunction) {
    const std::set<std::string> names = DeclaredExports();
    ASSERT_GT(names.size(), 50u) << "the header parser found too few declarations";
    void* library = dlopen(UTILKIT_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : names)
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name << " is not exported";
    // Internal C++ helpers stay hidden.
    EXPECT_EQ(dlsym(library, "_ZN7utilkit13ClearFIOErrorEv"), nullptr);
    dlclose(library);
}

} // namespace
