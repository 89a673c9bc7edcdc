// The traditional PKWARE stream cipher of ZIP archives: three 32-bit keys driven by the plain text.
#pragma once
#include <cstddef>
#include <cstdint>

struct pk_keys {
    uint32_t k0, k1, k2;
};

// The encryption header before a sealed member's data, in bytes: random bytes, then the check byte.
constexpr size_t PK_HEADER_LENGTH = 12;
// The check byte that ends the header, decrypted: the top byte of the member's CRC-32.
constexpr uint8_t pk_check_byte(uint32_t crc) { return static_cast<uint8_t>(crc >> 24); }

// Keys set up for a password (zero-terminated).
pk_keys pk_start(const char* password);
// Feeds one plain byte into the keys.
void pk_update(pk_keys& keys, uint8_t plain);
// The next key-stream byte: ((t * (t ^ 1)) >> 8) & 0xFF with t = (k2 | 2) & 0xFFFF.
uint8_t pk_stream_byte(const pk_keys& keys);
// Decrypts one byte and feeds the plain byte back into the keys.
uint8_t pk_decrypt(pk_keys& keys, uint8_t cipher);
// Encrypts one byte and feeds the plain byte into the keys.
uint8_t pk_encrypt(pk_keys& keys, uint8_t plain);
// One step of the reflected CRC-32 (polynomial 0xEDB88320) without the final inversion.
uint32_t pk_crc_step(uint32_t crc, uint8_t byte);
