// Helpers shared by the implode tests: hex and file input, a recording
// decode, and an independent stream writer built straight from the format's
// published code lengths.
#pragma once

#include "implode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace implode_test
{

using Bytes = std::vector<uint8_t>;

// "00 06 82" -> {0x00, 0x06, 0x82}; spaces are ignored.
Bytes Hex(const std::string& text);
std::string ToHex(const Bytes& bytes);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
std::string DataPath(const std::string& name);

// What one decode did, call by call.
struct DecodeRun
{
    int result = -1;
    Bytes out;
    std::vector<uint32_t> writes; // count of every write call
    int reads = 0;                // read calls, including those that returned 0
    bool userValueSeen = true;    // every callback got the caller's value
    bool sizeAlwaysFull = true;   // every read was offered the whole 2048 bytes
};

// Decodes input, handing it to the decoder in pieces of at most piece bytes.
// With state null, a fresh zero-filled record is used.
DecodeRun Decode(const Bytes& input, uint32_t piece = 2048, ImplodeState* state = nullptr);

// Runs a program (argv[0] is its path) with standard input from stdinPath,
// and collects its exit status, standard output and standard error.
struct RunResult
{
    int exitCode = -1; // -1: it did not exit normally
    Bytes out;
    std::string err;
};
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::string& stdinPath = "/dev/null");

// A fresh folder for one test, removed with everything in it at the end.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A plain model of the format, decoding bit by bit with canonical codes, as
// an oracle for the table decoder.  An item counts only when 8 more bits
// follow it, as the decoder's look-ahead demands; a copy that reaches before
// the first byte gives zero bytes, as from a fresh record.
struct ModelResult
{
    int result = -1;
    Bytes out;
    bool sawEnd = false;      // the stream holds a whole end code
    bool beforeStart = false; // some copy reached before the first byte
};
ModelResult ModelDecode(const Bytes& stream);

// Canonical code widths by symbol, from the published code lengths.
const std::vector<int>& LiteralWidths();
const std::vector<int>& LengthWidths(); // index 0 is length 2
const std::vector<int>& DistanceWidths();

// Writes implode streams item by item.  Codes are sent as the format
// publishes them: canonical code, most significant bit first, inverted.
class StreamBuilder
{
  public:
    StreamBuilder(int literalMode, int dictBits);
    StreamBuilder& Literal(uint8_t byte);
    StreamBuilder& Literals(const Bytes& bytes);
    StreamBuilder& Copy(int length, int distance);
    StreamBuilder& End();
    // Raw bits, first bit sent in bit 0.
    StreamBuilder& Bits(uint32_t value, int count);
    Bytes Finish() const; // pads the last byte with zero bits

  private:
    void Code(const std::vector<int>& widths, int symbol);
    int literalMode_;
    int dictBits_;
    Bytes bytes_;
    int bitCount_ = 0;
};

} // namespace implode_test
