// SplitText must stay linear in the text's length: a separator 10 MB into
// the text costs ten times one at 1 MB, and a payload of many short pieces
// costs about as much per byte as one long piece.
#include <benchmark/benchmark.h>

#include <string>

#include "text_codec.h"

namespace {

void SplitAtOffset(benchmark::State& state) {
    const std::size_t offset = static_cast<std::size_t>(state.range(0));
    const std::string text = std::string(offset, 'x') + "<a>tail";
    for (auto _ : state) benchmark::DoNotOptimize(qingli::SplitText(text, "<a>"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SplitAtOffset)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// An account payload: many lines of hex fields separated by "<a>".
void SplitManyPieces(benchmark::State& state) {
    const std::string line = "616263|373339|6E756C6C|6E756C6C|7469616E79612E636E|79657321|42";
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) text += line + "<a>";
    for (auto _ : state) benchmark::DoNotOptimize(qingli::SplitText(text, "<a>"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SplitManyPieces)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
