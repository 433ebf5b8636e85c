// Journal strings from arbitrary bytes: always one valid JSON string, and
// the very same text whenever the bytes were valid UTF-8 already.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string quoted = os2host::jsonString(bytes);
    for (unsigned char c : quoted)
        if (c < 0x20) std::abort(); // a raw control byte would end the journal line
    nlohmann::json parsed = nlohmann::json::parse(quoted); // throws (and so fails) on bad JSON
    const std::string& text = parsed.get_ref<const std::string&>();
    bool utf8 = true;
    try
    {
        (void)nlohmann::json(bytes).dump(); // refuses invalid UTF-8
    }
    catch (const nlohmann::json::type_error&)
    {
        utf8 = false;
    }
    if (utf8 && text != bytes) std::abort();
    if (!utf8 && text.size() <= bytes.size())
        std::abort(); // each stray byte grows into a two-byte character
    return 0;
}
