/*
 * Times AES encryption of a whole buffer, handing over the key on every pass, and of single blocks
 * on an object keyed once; both report bytes per second, so their rates compare directly.
 */
#include "core/crypto/qzaes.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// A request body of the update check is a few hundred bytes; larger sizes show the per-byte rate.
static void EncryptCbc(benchmark::State& state)
{
    qzlist<uint8_t> input;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        // The cast keeps the low eight bits, so i = 9 gives 279 - 256 = 23.
        input.PushBack(static_cast<uint8_t>(i * 31));
    }
    uint8_t key[qzaes::kKeySize] = {};
    for (uint32_t i = 0; i < qzaes::kKeySize; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
    }
    uint8_t chain[qzaes::kBlockSize] = {};
    qzlist<uint8_t> out;
    for (auto _ : state)
    {
        qzaes::Encrypt(out, input, key, chain);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(EncryptCbc)->Name("qzaes_Encrypt")->Arg(256)->Arg(64 * 1024);

static void EncryptOneBlock(benchmark::State& state)
{
    uint8_t key[qzaes::kKeySize] = {};
    uint8_t block[qzaes::kBlockSize] = {};
    qzaes aes;
    // Key set-up stays ahead of the timed loop, so its cost is left out of the per-block figure.
    aes.SetKey(key);
    aes.SetBlock(block);
    for (auto _ : state)
    {
        aes.EncryptBlock();
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * qzaes::kBlockSize);
}

BENCHMARK(EncryptOneBlock)->Name("qzaes_EncryptBlock");
