/*
 * Checks AES-256 block encryption, decryption and CBC chaining against published vectors, against
 * the openssl command and against the code's own inverse. Test bytes live in vectors, are copied
 * into a qzlist for qzaes::Encrypt and come back as lowercase hex, so a mismatch prints readably.
 * The chain argument is both input and output: it enters as the IV and leaves as the last
 * ciphertext block, which is why the tests pass a copy of the IV and not the constant. The
 * comparison with openssl runs a shell command over a temporary file and is skipped when a trial
 * run yields nothing.
 */
#include "core/crypto/qzaes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Two digits make one byte, so "0a1b" gives {0x0a, 0x1b}. The condition i + 1 < size drops a lone
// last digit and, unlike size - 1, does not wrap for empty text.
std::vector<uint8_t> FromHex(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const uint8_t* bytes, size_t count)
{
    std::string hex;
    // Two digits and the terminating zero that snprintf writes.
    char buf[3];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(buf, sizeof(buf), "%02x", bytes[i]);
        hex += buf;
    }
    return hex;
}

qzlist<uint8_t> ToList(const std::vector<uint8_t>& bytes)
{
    qzlist<uint8_t> list;
    for (const uint8_t b : bytes)
    {
        list.PushBack(b);
    }
    return list;
}

std::string ToHex(const qzlist<uint8_t>& list)
{
    return ToHex(list.data, list.count);
}

// The chain is taken by non-const reference because Encrypt updates it in place; passing the same
// vector again continues the stream where the last call stopped.
std::string EncryptToHex(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& key,
                         std::vector<uint8_t>& chain)
{
    qzlist<uint8_t> out;
    qzaes::Encrypt(out, ToList(plain), key.data(), chain.data());
    return ToHex(out);
}

// The system's openssl over a temporary file; "" when openssl is missing or fails.
std::string OpensslCbcHex(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& key,
                          const std::vector<uint8_t>& iv)
{
    // mkstemp overwrites the six X in place, so this has to be a writable array; afterwards it
    // holds the real file name used by the command and by unlink.
    char path[] = "/tmp/qzaes_testXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        return "";
    }
    // A short write counts as a failure. The command is then not started, so openssl never
    // encrypts a truncated input.
    const bool written = write(fd, plain.data(), plain.size()) == ssize_t(plain.size());
    close(fd);
    std::string result;
    // With -nopad openssl adds no padding of its own, which would lengthen even whole blocks by 16
    // bytes. In return the input has to be a multiple of 16 bytes, so callers pad with zeros
    // first.
    const std::string command = "openssl enc -aes-256-cbc -nopad -K " + ToHex(key.data(), key.size()) + " -iv " +
                                ToHex(iv.data(), iv.size()) + " -in " + path + " 2>/dev/null";
    if (FILE* pipe = written ? popen(command.c_str(), "r") : nullptr)
    {
        uint8_t buf[4096];
        std::vector<uint8_t> cipher;
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0)
        {
            cipher.insert(cipher.end(), buf, buf + n);
        }
        // pclose gives the command's exit status. Output of a run that failed halfway is dropped,
        // and the caller sees "".
        if (pclose(pipe) == 0)
        {
            result = ToHex(cipher.data(), cipher.size());
        }
    }
    unlink(path);
    return result;
}

// These are built from hex during static initialisation, before main runs the tests. The first key
// serves the single-block test, the second key and the IV serve the CBC tests.
const std::vector<uint8_t> kFipsKey = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::vector<uint8_t> kSp800Key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<uint8_t> kSp800Iv = FromHex("000102030405060708090a0b0c0d0e0f");
} // namespace

// EncryptBlock and DecryptBlock take no arguments: they work in place on the buffer given to
// SetBlock, so the vector has to stay alive and must not reallocate between the calls.
TEST(qzaes, BlockMatchesFips197AppendixC3BothWays)
{
    std::vector<uint8_t> block = FromHex("00112233445566778899aabbccddeeff");
    qzaes aes;
    aes.SetKey(kFipsKey.data());
    aes.SetBlock(block.data());
    aes.EncryptBlock();
    EXPECT_EQ(ToHex(block.data(), 16), "8ea2b7ca516745bfeafc49904b496089");
    aes.DecryptBlock();
    EXPECT_EQ(ToHex(block.data(), 16), "00112233445566778899aabbccddeeff");
}

TEST(qzaes, EncryptMatchesSp80038aCbcAes256)
{
    const std::vector<uint8_t> plain = FromHex("6bc1bee22e409f96e93d7e117393172a"
                                               "ae2d8a571e03ac9c9eb76fac45af8e51"
                                               "30c81c46a35ce411e5fbc1191a0a52ef"
                                               "f69f2445df4f9b17ad2b417be66c3710");
    std::vector<uint8_t> chain = kSp800Iv;
    EXPECT_EQ(EncryptToHex(plain, kSp800Key, chain), "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                                     "9cfc4e967edb808d679f777bc6702c7d"
                                                     "39f23369a9d9bacfa530e26304231461"
                                                     "b2eb05e2c39be9fcda6c19078c6a9d1b");
    // The chain now equals the fourth ciphertext block, the value that a following call would need
    // as its IV.
    EXPECT_EQ(ToHex(chain.data(), 16), "b2eb05e2c39be9fcda6c19078c6a9d1b");
}

// The output length is the input length rounded up to 16: 17 bytes give 32, while 0 and 16 gain
// nothing. Zero padding leaves no trace of the original length, so a short input and its
// zero-filled form have to encrypt alike.
TEST(qzaes, PadsWithZerosToWholeBlocksOnly)
{
    const struct
    {
        size_t in;
        size_t out;
    } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        std::vector<uint8_t> plain(c.in);
        for (size_t i = 0; i < c.in; ++i)
        {
            // Values from 0xa0 to 0xc0 are never zero, so data bytes stay distinct from the
            // padding.
            plain[i] = static_cast<uint8_t>(0xa0 + i);
        }
        std::vector<uint8_t> padded = plain;
        padded.resize(c.out, 0);
        std::vector<uint8_t> chain = kSp800Iv;
        std::vector<uint8_t> chainPadded = kSp800Iv;
        const std::string cipher = EncryptToHex(plain, kSp800Key, chain);
        EXPECT_EQ(cipher.size(), 2 * c.out);
        EXPECT_EQ(cipher, EncryptToHex(padded, kSp800Key, chainPadded));
        EXPECT_EQ(chain, chainPadded);
    }
}

TEST(qzaes, EmptyInputLeavesChainAndClearsOut)
{
    // The list starts with three bytes so that an Encrypt that merely returned early would be
    // noticed.
    qzlist<uint8_t> out = ToList({1, 2, 3});
    std::vector<uint8_t> chain = kSp800Iv;
    qzaes::Encrypt(out, qzlist<uint8_t>(), kSp800Key.data(), chain.data());
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(chain, kSp800Iv);
}

// The first part is 48 bytes, exactly three blocks, because a call pads its own end: a first part
// of 47 bytes would put a zero into the middle of the stream. The second part may be ragged; 21
// bytes become 32, and the joined 69 become 80, the same total.
TEST(qzaes, SharedChainContinuesAcrossCalls)
{
    std::vector<uint8_t> a(48), b(21);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<uint8_t>(i * 7);
    }
    for (size_t i = 0; i < b.size(); ++i)
    {
        b[i] = static_cast<uint8_t>(200 - i);
    }
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());

    std::vector<uint8_t> chain = kSp800Iv;
    std::string split = EncryptToHex(a, kSp800Key, chain);
    split += EncryptToHex(b, kSp800Key, chain);
    std::vector<uint8_t> chainOnce = kSp800Iv;
    EXPECT_EQ(split, EncryptToHex(both, kSp800Key, chainOnce));
    EXPECT_EQ(chain, chainOnce);
}

TEST(qzaes, EncryptIntoItsOwnInput)
{
    const std::vector<uint8_t> plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    qzlist<uint8_t> list = ToList(plain);
    std::vector<uint8_t> chain = kSp800Iv;
    // Output and input are the same list, so the plain bytes have to survive whatever Encrypt does
    // to prepare its output.
    qzaes::Encrypt(list, list, kSp800Key.data(), chain.data());
    EXPECT_EQ(ToHex(list), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
}

TEST(qzaes, DecryptBlockInvertsRandomBlocks)
{
    // A fixed seed repeats the same keys and blocks in each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    for (int n = 0; n < 100; ++n)
    {
        std::vector<uint8_t> key(32), block(16);
        for (auto& b : key)
        {
            b = static_cast<uint8_t>(random());
        }
        for (auto& b : block)
        {
            b = static_cast<uint8_t>(random());
        }
        const std::vector<uint8_t> original = block;
        qzaes aes;
        aes.SetKey(key.data());
        aes.SetBlock(block.data());
        aes.EncryptBlock();
        // Two functions that did nothing would pass the round trip, so the block has to differ in
        // between.
        EXPECT_NE(block, original);
        aes.DecryptBlock();
        EXPECT_EQ(block, original);
    }
}

TEST(qzaes, MatchesOpensslOnRandomInputs)
{
    // A trial run on one block of zeros tells a missing openssl from a wrong result; without it
    // the comparisons below would fail against "".
    if (OpensslCbcHex(std::vector<uint8_t>(16), kSp800Key, kSp800Iv).empty())
    {
        GTEST_SKIP() << "openssl is not available";
    }
    std::mt19937 random(42);
    for (int n = 0; n < 100; ++n)
    {
        std::vector<uint8_t> key(32), iv(16), plain(random() % 200);
        // The list holds pointers so that the loop fills the vectors themselves and not copies.
        for (auto* v : {&key, &iv, &plain})
        {
            for (auto& b : *v)
            {
                b = static_cast<uint8_t>(random());
            }
        }
        SCOPED_TRACE(plain.size());
        std::vector<uint8_t> padded = plain;
        // Rounds up to whole blocks: 17 gives (17 + 15) / 16 * 16 = 32, and 0 stays 0. Only
        // openssl gets the padded bytes; Encrypt gets the plain ones and has to pad by itself.
        padded.resize((plain.size() + 15) / 16 * 16, 0);
        std::vector<uint8_t> chain = iv;
        const std::string ours = EncryptToHex(plain, key, chain);
        EXPECT_EQ(ours, OpensslCbcHex(padded, key, iv));
        // Empty input has no last block, and ours.size() - 32 would wrap. Otherwise the last 32
        // hex digits are the final 16 bytes.
        if (!plain.empty())
        {
            EXPECT_EQ(ToHex(chain.data(), 16), ours.substr(ours.size() - 32));
        }
    }
}
