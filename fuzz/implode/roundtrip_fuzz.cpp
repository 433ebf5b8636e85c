// Arbitrary bytes through the compressor and back through the decoder.
#include "implode.h"
#include "implodepack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kMaxInput = 8192;

struct Sink
{
    const uint8_t* stream;
    size_t size;
    size_t pos;
    std::vector<uint8_t> out;
};

uint32_t Read(uint8_t* buffer, uint32_t* size, void* user)
{
    Sink* s = static_cast<Sink*>(user);
    size_t n = s->size - s->pos;
    if (n > *size) n = *size;
    if (n > 0) memcpy(buffer, s->stream + s->pos, n);
    s->pos += n;
    return static_cast<uint32_t>(n);
}

void Write(uint8_t* buffer, uint32_t* count, void* user)
{
    Sink* s = static_cast<Sink*>(user);
    s->out.insert(s->out.end(), buffer, buffer + *count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // the first byte picks the literal mode and the dictionary
    int mode = data[0] & 1;
    int dictSize = 1024 << ((data[0] >> 1) % 3);
    // The compressor's time grows with the input: beyond a few dictionaries'
    // worth nothing new is reached, so longer inputs are cut there.
    const uint8_t* input = data + 1;
    size_t n = std::min<size_t>(size - 1, kMaxInput);
    std::vector<uint8_t> stream(ImplodePackBound(n));
    size_t length = 0;
    if (ImplodePack(input, n, mode, dictSize, stream.data(), stream.size(), &length) !=
        IMPLODEPACK_OK)
        abort();
    if (length > stream.size() || length < 4) abort();
    if (length < 5)
    {
        // only the empty input gives the bare header and end code
        if (n != 0) abort();
        return 0;
    }
    Sink sink{stream.data(), length, 0, {}};
    ImplodeState* state = static_cast<ImplodeState*>(calloc(1, sizeof(ImplodeState)));
    // a used window: the stream must not depend on a zero-filled history
    memset(state->window, 0xC3, sizeof state->window);
    int result = ImplodeDecode(Read, Write, state, &sink);
    free(state);
    if (result != IMPLODE_OK || sink.out.size() != n ||
        (n > 0 && memcmp(sink.out.data(), input, n) != 0))
        abort();
    return 0;
}
