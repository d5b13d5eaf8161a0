#pragma once
#include <atomic>
#include <cstdint>

// Marsaglia's Mother-of-All multiply-with-carry generator over 32-bit words. The one global
// instance (qzrandom.h) is stepped from several threads without a lock: its words are relaxed
// atomics, so concurrent steps only perturb the sequence, and one thread alone sees exactly the
// defined sequence. Components that need a reproducible sequence embed and seed their own.
class qzrandomgenerator
{
public:
    static constexpr uint32_t kWordCount = 5;             // x0, x1, x2, x3, carry
    static constexpr double kToUnit = 1.0 / 4294967296.0; // 2^-32

    qzrandomgenerator() = default;

    explicit qzrandomgenerator(uint32_t seed) { Seed(seed); }

    qzrandomgenerator(const qzrandomgenerator& other) { *this = other; }

    qzrandomgenerator& operator=(const qzrandomgenerator& other);

    // Fills the words from the seed and runs 19 warm-up steps.
    void Seed(uint32_t seed);

    // One step; returns the new x0.
    uint32_t Next()
    {
        const uint64_t x0 = m_Words[0].load(std::memory_order_relaxed);
        const uint64_t x1 = m_Words[1].load(std::memory_order_relaxed);
        const uint64_t x2 = m_Words[2].load(std::memory_order_relaxed);
        const uint64_t x3 = m_Words[3].load(std::memory_order_relaxed);
        const uint64_t carry = m_Words[4].load(std::memory_order_relaxed);
        const uint64_t sum = 2111111111ull * x3 + 1492ull * x2 + 1776ull * x1 + 5115ull * x0 + carry;
        m_Words[3].store(uint32_t(x2), std::memory_order_relaxed);
        m_Words[2].store(uint32_t(x1), std::memory_order_relaxed);
        m_Words[1].store(uint32_t(x0), std::memory_order_relaxed);
        m_Words[4].store(uint32_t(sum >> 32), std::memory_order_relaxed);
        m_Words[0].store(uint32_t(sum), std::memory_order_relaxed);
        return uint32_t(sum);
    }

    // Uniform real in [0, 1); never reaches 1.0.
    double NextUniform() { return ToUniform(Next()); }

    static double ToUniform(uint32_t value) { return double(value) * kToUnit; }

    // The words that Seed fills before the warm-up: s = s × 29943829 − 1, five times.
    static void ComputeSeedWords(uint32_t seed, uint32_t (&words)[kWordCount]);

    void GetWords(uint32_t (&words)[kWordCount]) const;
    void SetWords(const uint32_t (&words)[kWordCount]);

private:
    std::atomic<uint32_t> m_Words[kWordCount] = {}; // x0 newest output, x1, x2, x3 older, carry
};
