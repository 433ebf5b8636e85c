// The baseline codec under names that do not clash with today's.
#include "implode.h"
#include "implodepack.h"

#include "api/implode_baseline.h"

// Forwards each Baseline call with its arguments unchanged to the matching Implode function and
// returns its result, so return codes keep the meaning they have in implode.h and implodepack.h.
size_t BaselineStateSize(void)
{
    return sizeof(ImplodeState);
}

int BaselineDecode(BaselineReadFn readFn, BaselineWriteFn writeFn, void* state, void* userValue)
{
    // Callers see just a void pointer, so the record must have BaselineStateSize() bytes and the
    // alignment of ImplodeState.
    return ImplodeDecode(readFn, writeFn, static_cast<ImplodeState*>(state), userValue);
}

size_t BaselinePackBound(size_t size)
{
    return ImplodePackBound(size);
}

int BaselinePack(const uint8_t* input, size_t size, int literalMode, int dictSize,
                 uint8_t* output, size_t outCapacity, size_t* outLength)
{
    return ImplodePack(input, size, literalMode, dictSize, output, outCapacity, outLength);
}

int BaselinePackThreads(const uint8_t* input, size_t size, int literalMode, int dictSize,
                        unsigned threads, uint8_t* output, size_t outCapacity, size_t* outLength)
{
    return ImplodePackThreads(input, size, literalMode, dictSize, threads, output, outCapacity,
                              outLength);
}
