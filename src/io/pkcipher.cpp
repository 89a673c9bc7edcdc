/*
 * Implements the traditional PKWARE stream cipher on zlib's CRC-32 table. pk_start folds the
 * password into three keys. Each byte is then XORed with a stream byte drawn from k2, and the
 * plain byte is fed back through pk_update. Decryption must therefore see the bytes in the same
 * order that encryption did.
 */
#include "io/pkcipher.h"

#include <zlib.h>

uint32_t pk_crc_step(uint32_t crc, uint8_t byte)
{
    // The zlib table is fetched once, on the first call, and reused afterwards.
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

void pk_update(pk_keys& keys, uint8_t plain)
{
    keys.k0 = pk_crc_step(keys.k0, plain);
    // Unsigned arithmetic wraps modulo 2^32 here, so k1 stays a 32-bit linear congruential step.
    keys.k1 = (keys.k1 + (keys.k0 & 0xFF)) * 134775813u + 1;
    keys.k2 = pk_crc_step(keys.k2, static_cast<uint8_t>(keys.k1 >> 24));
}

pk_keys pk_start(const char* password)
{
    pk_keys keys{0x12345678, 0x23456789, 0x34567890};
    for (const char* p = password; *p; ++p) pk_update(keys, static_cast<uint8_t>(*p));
    return keys;
}

uint8_t pk_stream_byte(const pk_keys& keys)
{
    uint32_t t = (keys.k2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

uint8_t pk_decrypt(pk_keys& keys, uint8_t cipher)
{
    uint8_t plain = cipher ^ pk_stream_byte(keys);
    pk_update(keys, plain);
    return plain;
}

uint8_t pk_encrypt(pk_keys& keys, uint8_t plain)
{
    uint8_t cipher = plain ^ pk_stream_byte(keys);
    pk_update(keys, plain);
    return cipher;
}
