// Arbitrary bytes as an implode stream: the decoder must stay in bounds,
// keep its calling pattern, agree with the bit-by-bit model, and make the
// same calls with the same record as the decoder it replaced.
#include "implode.h"
#include "implode_baseline.h"
#include "implode_test_util.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr size_t kOutputLimit = 1 << 17;

struct Run
{
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t piece;
    size_t written;
    bool cut;
    bool sawFinal;
    bool badBlock;
    implode_test::Bytes out;
    const ImplodeState* state;
    std::vector<uint32_t> calls; // kind, size and the record's scalars at each call
};

void Note(Run* r, uint32_t kind, uint32_t size)
{
    const ImplodeState* s = r->state;
    r->calls.insert(r->calls.end(),
                    {kind, size, s->outPos, s->bitBuf, s->extraBits, s->inPos, s->inCount});
}

uint32_t Read(uint8_t* buffer, uint32_t* size, void* user)
{
    Run* r = static_cast<Run*>(user);
    if (*size != IMPLODE_IN_SIZE) abort();
    if (r->written >= kOutputLimit)
    {
        r->cut = true; // the caller's way to stop a decode early
        Note(r, 0, 0);
        return 0;
    }
    size_t n = r->size - r->pos;
    if (r->pos > 0 && n > r->piece) n = r->piece;
    if (n > *size) n = *size;
    if (n > 0) memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    Note(r, 0, static_cast<uint32_t>(n));
    return static_cast<uint32_t>(n);
}

void Write(uint8_t* buffer, uint32_t* count, void* user)
{
    Run* r = static_cast<Run*>(user);
    if (r->sawFinal) r->badBlock = true; // nothing may follow the short final block
    if (*count != IMPLODE_BLOCK_SIZE) r->sawFinal = true;
    Note(r, 1, *count);
    r->written += *count;
    if (r->out.size() < kOutputLimit) r->out.insert(r->out.end(), buffer, buffer + *count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // the first byte sets the size of the later reads, the rest is the stream
    size_t piece = static_cast<size_t>(data[0]) * 9 + 1;
    Run r{data + 1, size - 1, 0, piece, 0, false, false, false, {}, nullptr, {}};
    ImplodeState* state = static_cast<ImplodeState*>(calloc(1, sizeof(ImplodeState)));
    r.state = state;
    int result = ImplodeDecode(Read, Write, state, &r);
    if (result < 0 || result > 3 || r.badBlock) abort();
    if (result != IMPLODE_OK && r.written != 0) abort();
    if (result == IMPLODE_OK && !r.sawFinal && r.written % IMPLODE_BLOCK_SIZE != 0) abort();
    // the model sees the whole stream at once and must agree, unless the
    // decode was stopped early
    if (!r.cut)
    {
        implode_test::ModelResult model =
            implode_test::ModelDecode(implode_test::Bytes(data + 1, data + size));
        if (model.result != result || model.out != r.out) abort();
    }
    // the baseline decoder, handed the stream the same way
    if (BaselineStateSize() != sizeof(ImplodeState)) abort();
    Run b{data + 1, size - 1, 0, piece, 0, false, false, false, {}, nullptr, {}};
    ImplodeState* baseState = static_cast<ImplodeState*>(calloc(1, sizeof(ImplodeState)));
    b.state = baseState;
    if (BaselineDecode(Read, Write, baseState, &b) != result || b.calls != r.calls || b.out != r.out)
        abort();
    if (state->outPos != baseState->outPos || state->bitBuf != baseState->bitBuf ||
        state->extraBits != baseState->extraBits || state->inPos != baseState->inPos)
        abort();
    free(baseState);
    free(state);
    return 0;
}
