// A small mutation fuzzer for the parsers of outside input, run as a test under AddressSanitizer: seeds of our
// own, damaged again and again for a bounded time, each damaged input handed over in a heap block of exactly its
// size, so that a read or write past it stops the test with the sanitizer's report.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace zmvo_fuzz
{

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A heap block of exactly the bytes' size.
struct ExactBlock
{
    explicit ExactBlock(const Bytes& bytes) : size(bytes.size())
    {
        data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        if (size)
            std::memcpy(data, bytes.data(), size);
    }
    ~ExactBlock()
    {
        std::free(data);
    }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
    uint8_t* data;
    size_t size;
};

// How long one fuzzer runs: ZMVO_FUZZ_SECONDS when set (longer runs by hand), else a few seconds, so that every
// fuzzer together stays well under a minute in CI.
inline std::chrono::steady_clock::duration budget()
{
    double seconds = 3.0;
    if (const char* text = std::getenv("ZMVO_FUZZ_SECONDS"))
        seconds = std::atof(text) > 0 ? std::atof(text) : seconds;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

class Mutator
{
  public:
    // seeds: the corpus; tokens: pieces of the format worth inserting whole (section brackets, value kinds).
    Mutator(std::vector<Bytes> seeds, std::vector<std::string> tokens, uint32_t seed)
        : seeds_(std::move(seeds)), tokens_(std::move(tokens)), rng_(seed)
    {
    }

    // A seed with one to eight damages stacked on it.
    Bytes next()
    {
        Bytes bytes = seeds_[rng_() % seeds_.size()];
        for (int i = 0, n = 1 + int(rng_() % 8); i < n; ++i)
            damage(bytes);
        return bytes;
    }

  private:
    size_t at(const Bytes& bytes)
    {
        return bytes.empty() ? 0 : rng_() % (bytes.size() + 1);
    }

    void damage(Bytes& bytes)
    {
        static const uint32_t kInteresting[] = {0,      1,     0x7F,  0x80,       0xFF,        0x7FFF,     0x8000,
                                                0xFFFF, 16384, 16385, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        switch (rng_() % 9)
        {
        case 0: // a random byte
            if (!bytes.empty())
                bytes[rng_() % bytes.size()] = uint8_t(rng_());
            break;
        case 1: // a bit flip
            if (!bytes.empty())
                bytes[rng_() % bytes.size()] ^= uint8_t(1u << (rng_() % 8));
            break;
        case 2: // an extreme number, little- or big-endian, in a 16- or 32-bit field
        {
            if (bytes.size() < 4)
                break;
            const uint32_t v = kInteresting[rng_() % (sizeof kInteresting / sizeof kInteresting[0])];
            const size_t p = rng_() % (bytes.size() - 3);
            const bool big = rng_() % 2, wide = rng_() % 2;
            for (int k = 0; k < (wide ? 4 : 2); ++k)
                bytes[p + size_t(k)] = uint8_t(v >> (8 * (big ? (wide ? 3 - k : 1 - k) : k)));
            break;
        }
        case 3: // a cut
            bytes.resize(at(bytes));
            break;
        case 4: // a run removed
        {
            const size_t p = at(bytes), n = std::min(bytes.size() - p, size_t(1 + rng_() % 16));
            bytes.erase(bytes.begin() + long(p), bytes.begin() + long(p + n));
            break;
        }
        case 5: // a run repeated
        {
            if (bytes.empty() || bytes.size() > (1u << 20))
                break;
            const size_t p = rng_() % bytes.size(), n = std::min(bytes.size() - p, size_t(1 + rng_() % 64));
            const Bytes run(bytes.begin() + long(p), bytes.begin() + long(p + n));
            for (int k = 0, times = 1 + int(rng_() % 8); k < times; ++k)
                bytes.insert(bytes.begin() + long(p), run.begin(), run.end());
            break;
        }
        case 6: // a token of the format
        case 7:
            if (!tokens_.empty())
            {
                const std::string& token = tokens_[rng_() % tokens_.size()];
                bytes.insert(bytes.begin() + long(at(bytes)), token.begin(), token.end());
            }
            break;
        default: // a piece of another seed
        {
            const Bytes& other = seeds_[rng_() % seeds_.size()];
            if (other.empty())
                break;
            const size_t p = rng_() % other.size(), n = std::min(other.size() - p, size_t(1 + rng_() % 256));
            bytes.insert(bytes.begin() + long(at(bytes)), other.begin() + long(p), other.begin() + long(p + n));
            break;
        }
        }
    }

    std::vector<Bytes> seeds_;
    std::vector<std::string> tokens_;
    std::mt19937 rng_;
};

// Runs body on damaged inputs until the budget is spent; returns the number of inputs. The parsers' own messages
// on stderr are silenced meanwhile; the sanitizer still reports on the real stderr.
template <typename Body> long run(Mutator& mutator, Body&& body)
{
    const int saved = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved)));
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(quiet, 2);
    close(quiet);
    const auto end = std::chrono::steady_clock::now() + budget();
    long inputs = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        const Bytes bytes = mutator.next();
        body(bytes);
        ++inputs;
    }
    dup2(saved, 2);
    close(saved);
    return inputs;
}

// The files of corpus/<folder> below this source folder, as seeds.
std::vector<Bytes> corpus(const std::string& folder);

} // namespace zmvo_fuzz
