// A fuzz target with one undefined behaviour, for the fuzzing set-up's own
// check (fuzz/support/setup_test.sh): a signed overflow that UBSan reports
// must end the run with a failure, as in every fuzzer of the build.
#include <climits>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int v = 0;
    std::memcpy(&v, data, size < sizeof v ? size : sizeof v);
    volatile int sum = v + INT_MAX; // overflows for any v above 0
    (void)sum;
    return 0;
}
