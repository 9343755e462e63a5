#pragma once

// Whether a byte of UTF-8 continues a character: the store's texts are cut
// and counted by characters, as SQLite's substr() and length() count them.
inline bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
