// Makes the payload of a damaged disk for the tests: one bit of a chunk
// flipped where the decoder cannot see it (the chunk still decodes, ending
// at its end code, to as many bytes, but other ones), and a copy of the
// payload groups' script that names the damaged chunk instead.
//
//   damage_payload <payload_groups.rc> <chunk id> <out folder>
//
// writes <out folder>/chunk<id>.pk and <out folder>/payload_groups.rc.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "implode.h"

namespace
{
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stream handed to the decoder as the launcher hands it out: its bytes,
// one zero byte of look-ahead, then nothing; asking again means the end
// code was not met.
struct Feed
{
    const std::string* stream;
    size_t at = 0;
    bool padGiven = false, overrun = false;
    std::string out;
};

uint32_t readFn(uint8_t* buffer, uint32_t* size, void* user)
{
    Feed* f = static_cast<Feed*>(user);
    if (f->at == f->stream->size())
    {
        if (f->padGiven)
        {
            f->overrun = true;
            return 0;
        }
        f->padGiven = true;
        buffer[0] = 0;
        return 1;
    }
    size_t n = std::min<size_t>(*size, f->stream->size() - f->at);
    std::memcpy(buffer, f->stream->data() + f->at, n);
    f->at += n;
    return (uint32_t)n;
}

void writeFn(uint8_t* buffer, uint32_t* count, void* user)
{
    static_cast<Feed*>(user)->out.append((const char*)buffer, *count);
}

// The bytes the stream decodes to; false when the decoder refuses it or
// runs past its end.
bool decode(const std::string& stream, std::string* out)
{
    static ImplodeState state;
    std::memset(&state, 0, sizeof state);
    Feed f;
    f.stream = &stream;
    if (ImplodeDecode(readFn, writeFn, &state, &f) != IMPLODE_OK || f.overrun)
        return false;
    *out = f.out;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: damage_payload <payload_groups.rc> <chunk id> <out folder>\n";
        return 2;
    }
    std::string script = readAll(argv[1]), id = argv[2], outDir = argv[3];
    std::smatch m;
    if (!std::regex_search(script, m, std::regex("RESOURCE 3000 " + id + " \"([^\"]+)\"")))
    {
        std::cerr << "damage_payload: no chunk " << id << " in " << argv[1] << "\n";
        return 1;
    }
    std::string chunkPath = m[1], stream = readAll(chunkPath), original;
    if (stream.size() < 4 || !decode(stream, &original))
    {
        std::cerr << "damage_payload: chunk " << id << " does not decode\n";
        return 1;
    }
    // From the middle of the bit data on, the first flip that still decodes
    // to as many bytes.
    for (size_t at = stream.size() / 2; at < stream.size(); at++)
        for (int bit = 0; bit < 8; bit++)
        {
            std::string damaged = stream, out;
            damaged[at] = (char)(damaged[at] ^ (1 << bit));
            if (!decode(damaged, &out) || out.size() != original.size() || out == original)
                continue;
            std::string damagedPath = outDir + "/chunk" + id + ".pk";
            std::ofstream(damagedPath, std::ios::binary) << damaged;
            std::string named = "\"" + chunkPath + "\"";
            script.replace(script.find(named), named.size(), "\"" + damagedPath + "\"");
            std::ofstream(outDir + "/payload_groups.rc", std::ios::binary) << script;
            std::cout << "damage_payload: chunk " << id << ", byte " << at << ", bit " << bit << "\n";
            return 0;
        }
    std::cerr << "damage_payload: no bit of chunk " << id << " can be flipped unseen\n";
    return 1;
}
