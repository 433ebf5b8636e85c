#include "exhaustive.h"

#include <algorithm>
#include <vector>

namespace implode_test
{

long FewestBits(const Bytes& data, int literalMode, int dictBits)
{
    // bits of the flag, length code and extra bits by length
    static const int firstLength[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
    int lengthBits[519];
    for (int length = 2; length <= 518; length++)
    {
        int s = 15;
        while (firstLength[s] > length)
            s--;
        lengthBits[length] = 1 + LengthWidths()[static_cast<size_t>(s)] + (s < 8 ? 0 : s - 7);
    }
    const long n = static_cast<long>(data.size());
    const int reach = 64 << dictBits;
    // A copy's distance d - 1 is sent as a code for its high bits and then
    // its low bits: 2 low bits for length 2 (which reaches 256 back),
    // dictBits for longer copies.  All distances of one code cost the same.
    const int group = 1 << dictBits;

    // From the end back: run[d] is the length of the common run at the
    // position and d bytes before it (up to 518), fewest[i] the fewest bits
    // for the bytes from i to the end.
    std::vector<uint16_t> run(static_cast<size_t>(reach) + 1, 0);
    std::vector<long> fewest(static_cast<size_t>(n) + 1, 0);
    // the input backwards, so that the bytes d = 1, 2, ... back from a
    // position lie in ascending order
    Bytes back(data.rbegin(), data.rend());
    int cheapest[520];
    for (long i = n - 1; i >= 0; i--)
    {
        const int last = static_cast<int>(std::min<long>(reach, i));
        const uint8_t here = data[static_cast<size_t>(i)];
        const uint8_t* before = back.data() + (n - 1 - i); // before[d]: the byte d back
        uint16_t* r = run.data();
        for (int d = 1; d <= last; d++)
        {
            uint16_t m = before[d] == here ? static_cast<uint16_t>(r[d] + 1) : 0;
            r[d] = m < 518 ? m : 518;
        }
        // the longest run among the distances of each code, then the
        // cheapest code that reaches each length
        std::fill(cheapest, cheapest + 520, 1 << 20);
        int longest = 0;
        for (int code = 0; code * group < last; code++)
        {
            int top = 0;
            for (int d = code * group + 1; d <= std::min((code + 1) * group, last); d++)
                top = std::max<int>(top, run[static_cast<size_t>(d)]);
            int bits = DistanceWidths()[static_cast<size_t>(code)] + dictBits;
            if (top >= 3) cheapest[top] = std::min(cheapest[top], bits);
            longest = std::max(longest, top);
        }
        for (int length = longest - 1; length >= 3; length--)
            cheapest[length] = std::min(cheapest[length], cheapest[length + 1]);
        int pair = 1 << 20;
        for (int code = 0; code * 4 < std::min(last, 256); code++)
        {
            int top = 0;
            for (int d = code * 4 + 1; d <= std::min(code * 4 + 4, last); d++)
                top = std::max<int>(top, run[static_cast<size_t>(d)]);
            if (top >= 2) pair = std::min(pair, DistanceWidths()[static_cast<size_t>(code)] + 2);
        }

        long best = 1 + (literalMode ? LiteralWidths()[here] : 8) + fewest[static_cast<size_t>(i + 1)];
        if (pair < (1 << 20) && i + 2 <= n)
            best = std::min(best, lengthBits[2] + pair + fewest[static_cast<size_t>(i + 2)]);
        for (int length = 3; length <= longest && i + length <= n; length++)
            best = std::min(best, lengthBits[length] + cheapest[length] +
                                      fewest[static_cast<size_t>(i + length)]);
        fewest[static_cast<size_t>(i)] = best;
    }
    return fewest[0];
}

size_t SmallestStream(const Bytes& data, int literalMode, int dictBits)
{
    long bits = FewestBits(data, literalMode, dictBits) + 16; // and the end code
    return 2 + static_cast<size_t>((bits + 7) / 8);
}

} // namespace implode_test
