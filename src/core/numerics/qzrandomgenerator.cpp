/*
 * Seeds, copies and exports the generator's five words, each loaded or stored on its own, so a
 * copy taken during a concurrent step may mix old and new words.
 */
#include "core/numerics/qzrandomgenerator.h"

qzrandomgenerator& qzrandomgenerator::operator=(const qzrandomgenerator& other)
{
    uint32_t words[kWordCount];
    other.GetWords(words);
    SetWords(words);
    return *this;
}

void qzrandomgenerator::Seed(uint32_t seed)
{
    uint32_t words[kWordCount];
    ComputeSeedWords(seed, words);
    SetWords(words);
    for (int i = 0; i < 19; ++i)
    {
        Next();
    }
}

// Unsigned arithmetic wraps modulo 2^32: seed 0 gives 4294967295 first, then 4265023466.
void qzrandomgenerator::ComputeSeedWords(uint32_t seed, uint32_t (&words)[kWordCount])
{
    uint32_t s = seed;
    for (uint32_t& word : words)
    {
        s = s * 29943829u - 1u;
        word = s;
    }
}

void qzrandomgenerator::GetWords(uint32_t (&words)[kWordCount]) const
{
    for (uint32_t i = 0; i < kWordCount; ++i)
    {
        words[i] = m_Words[i].load(std::memory_order_relaxed);
    }
}

void qzrandomgenerator::SetWords(const uint32_t (&words)[kWordCount])
{
    for (uint32_t i = 0; i < kWordCount; ++i)
    {
        m_Words[i].store(words[i], std::memory_order_relaxed);
    }
}
