// Costs of the engine calls that run while the student types, and of the conversion of a
// custom lesson.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace {

using namespace keyvora::engine;

constexpr std::size_t TYPED_LENGTH = 30000;

// A long English matter and a typed text of the same length with one slip in fifty.
struct Typing {
    std::u32string source;
    std::u32string typed;
    Typing() {
        while (source.size() < TYPED_LENGTH + 1000) {
            source += build_matter(U"English", U"Lesson 06 - Paragraph", 30) + U" ";
        }
        typed = source.substr(0, TYPED_LENGTH);
        for (std::size_t i = 0; i < typed.size(); i += 50) {
            typed[i] = U'#';
        }
    }
};

const Typing& typing() {
    static const Typing data;
    return data;
}

// The typed length is the argument; 30,000 is a long test typed fast. The smaller sizes let
// the library fit the growth, which must be linear.
void bm_calc(benchmark::State& state) {
    const Typing& t = typing();
    const std::u32string_view typed =
        std::u32string_view(t.typed).substr(0, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc(t.source, typed, 1234.5));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(bm_calc)
    ->Arg(3750)
    ->Arg(7500)
    ->Arg(15000)
    ->Arg(static_cast<std::int64_t>(TYPED_LENGTH))
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void bm_figure_texts(benchmark::State& state) {
    const Typing& t = typing();
    const Score score = calc(t.source, t.typed, 1234.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(figure_texts(score, t.source, 1800, 1234.5));
    }
}
BENCHMARK(bm_figure_texts)->Unit(benchmark::kMicrosecond);

// Running prose with conjuncts, nukta letters, short i signs, digits and danda: whole
// paragraphs up to the first that reaches `bytes` of UTF-8.
std::u32string devanagari_prose(std::size_t bytes) {
    const std::u32string paragraph =
        U"भारत एक विशाल देश है जहाँ अनेक भाषाएँ बोली जाती हैं। हिन्दी में कंप्यूटर शिक्षा, "
        U"प्रौद्योगिकी और ज्ञान-विज्ञान की पढ़ाई आज के जीवन का महत्वपूर्ण भाग है। श्रीमती क्षमा ने "
        U"त्रिकोण बनाया और फ़िल्म देखी। सन् १९४७ में देश स्वतंत्र हुआ॥ नियमित अभ्यास से टाइपिंग की "
        U"गति बढ़ती है, सही उच्चारण और सही अंगुली से टाइप करना चाहिए। ";
    const std::size_t paragraph_bytes = encode_utf8(paragraph).size();
    std::u32string text;
    for (std::size_t size = 0; size < bytes; size += paragraph_bytes) {
        text += paragraph;
    }
    return text;
}

// The argument is the size of the prose in bytes of UTF-8, up to 1 MB.
void bm_unicode_to_krutidev(benchmark::State& state) {
    const std::u32string text = devanagari_prose(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(unicode_to_krutidev(text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["code_points"] = static_cast<double>(text.size());
}
BENCHMARK(bm_unicode_to_krutidev)
    ->RangeMultiplier(2)
    ->Range(1 << 17, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void bm_build_matter_30_minutes_english(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_matter(U"English", U"Lesson 06 - Paragraph", 30));
    }
}
BENCHMARK(bm_build_matter_30_minutes_english)->Unit(benchmark::kMicrosecond);

// The long drill lesson: its 1,320-word pool is split on every call.
void bm_build_matter_30_minutes_hindi(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_matter(U"Hindi", U"Hindi Lesson 01 - Basic Practice", 30));
    }
}
BENCHMARK(bm_build_matter_30_minutes_hindi)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
