// The long-text field's character index on names of 1, 16 and 64 MiB of UTF-8: counting
// the text once, against the walk from the start that every question cost without it;
// then a question anywhere, and an edit of a few bytes reported to it. Goal: questions and
// edits cost the same at every size.

#include "fields/characterIndex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using vantor::ui::CharacterIndex;
using vantor::ui::TextEncoding;

constexpr std::size_t mebibyte = 1 << 20;

// Valid UTF-8 with a two-byte character, as the long-text benchmark's names.
std::string nameOf(long mebibytes) {
    const std::string pattern = "Vantor user name \xce\xa9 0123456789 ";
    std::string name;
    name.reserve(std::size_t(mebibytes) * mebibyte);
    while (name.size() + pattern.size() <= std::size_t(mebibytes) * mebibyte)
        name += pattern;
    return name;
}

// Byte offsets spread over the whole text, the same in every run.
std::vector<std::size_t> placesIn(const std::string& text) {
    std::mt19937_64 random(1);
    std::vector<std::size_t> places(1024);
    for (std::size_t& place : places)
        place = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
    return places;
}

void wholeTextWalk(benchmark::State& state) {
    const std::string text = nameOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(vantor::ui::decodedLength(text, TextEncoding::Utf8));
}

void countingOnce(benchmark::State& state) {
    const std::string text = nameOf(state.range(0));
    CharacterIndex index;
    for (auto _ : state) {
        index.forget();
        benchmark::DoNotOptimize(index.characterCount(text, TextEncoding::Utf8));
    }
}

void questionAnywhere(benchmark::State& state) {
    const std::string text = nameOf(state.range(0));
    const std::vector<std::size_t> places = placesIn(text);
    CharacterIndex index;
    index.characterCount(text, TextEncoding::Utf8);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t place = places[next++ % places.size()];
        const qsizetype before = index.charactersBefore(text, place, TextEncoding::Utf8);
        benchmark::DoNotOptimize(index.byteOfCharacter(text, before, TextEncoding::Utf8));
    }
}

// A letter typed over another anywhere, so that the text itself changes in place.
void letterTypedOver(benchmark::State& state) {
    std::string text = nameOf(state.range(0));
    const std::vector<std::size_t> places = placesIn(text);
    CharacterIndex index;
    index.characterCount(text, TextEncoding::Utf8);
    std::size_t next = 0;
    for (auto _ : state) {
        std::size_t place = places[next++ % places.size()];
        while (static_cast<unsigned char>(text[place]) >= 0x80)
            ++place;
        text[place] = text[place] == 'x' ? 'y' : 'x';
        index.replaced(text, place, 1, 1);
        benchmark::DoNotOptimize(index.charactersBefore(text, place, TextEncoding::Utf8));
    }
}

} // namespace

BENCHMARK(wholeTextWalk)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(countingOnce)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(questionAnywhere)
    ->ArgName("MiB")
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(letterTypedOver)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
