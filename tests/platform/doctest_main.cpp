// The main function of the doctest programs (the registry conformance suite
// and the Windows test programs).
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
