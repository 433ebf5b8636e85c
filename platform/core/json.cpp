// JSON text for the journal: strings from any bytes, and event fields.
#include <cstdint>

#include "host.h"

namespace os2host
{
namespace
{
// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are
// not one (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8Length(std::string_view s, size_t i)
{
    // Reads are relative to i and unsigned, so bytes from 0x80 up compare as 128 to 255 instead of
    // as negative chars.
    auto b = [&](size_t k) { return (unsigned char)s[i + k]; };
    unsigned char c = b(0);
    size_t n;
    uint32_t cp;
    // C0 and C1 could only start overlong two-byte forms, 80 to BF are continuation bytes, and F5
    // upwards would pass U+10FFFF, so none of them is accepted as a lead byte.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // This must come before the loop, because b(k) itself has no bounds check; a sequence cut off
    // by the end of the text counts as invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with cp 3 and gives 3 * 64 + 0x29 =
        // 0xE9.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}
} // namespace

// Valid UTF-8 is copied through unchanged, and each remaining byte is escaped or copied singly, so
// any input, NUL bytes included, yields a complete quoted string.
std::string jsonString(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (size_t i = 0; i < bytes.size();)
    {
        unsigned char c = (unsigned char)bytes[i];
        if (c >= 0x80)
        {
            size_t n = utf8Length(bytes, i);
            if (n)
            {
                out.append(bytes.substr(i, n));
                i += n;
                continue;
            }
            // Not UTF-8: the byte stands for the Latin-1 character of its value.
        }
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c >= 0x80)
            {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            else
                out += (char)c;
        }
        ++i;
    }
    out += '"';
    return out;
}

JsonFields& JsonFields::add(std::string_view key, std::string_view value)
{
    return addRaw(key, jsonString(value));
}

// Without this overload a C string would convert to bool rather than to string_view. A null
// pointer is written as JSON null.
JsonFields& JsonFields::add(std::string_view key, const char* value)
{
    return addRaw(key, value ? jsonString(value) : std::string("null"));
}

JsonFields& JsonFields::add(std::string_view key, int64_t value)
{
    return addRaw(key, std::to_string(value));
}

JsonFields& JsonFields::add(std::string_view key, bool value)
{
    return addRaw(key, value ? "true" : "false");
}

JsonFields& JsonFields::addStrings(std::string_view key, const std::vector<std::string>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i) json += ',';
        json += jsonString(values[i]);
    }
    json += ']';
    return addRaw(key, json);
}

// The other adders end here. The json text goes in unchecked, so it must already be valid JSON.
// Every field brings its own leading comma, which lets journal() append the fields straight after
// its fixed members.
JsonFields& JsonFields::addRaw(std::string_view key, std::string_view json)
{
    body += ',';
    body += jsonString(key);
    body += ':';
    body.append(json);
    return *this;
}

} // namespace os2host
