// <regex> without the -Wmaybe-uninitialized warnings that GCC 12 gives inside
// libstdc++'s regex automaton when the tests are built with the sanitizers:
// they lie in the library's own code, which the build cannot fix.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
