// Loading the account payload of a member with many accounts.

#include <benchmark/benchmark.h>

#include "account_list.h"

namespace {

std::string MakePayload(int accounts) {
    std::string payload;
    for (int i = 0; i < accounts; ++i) {
        const qingli::AccountRecord record{std::to_string(i), "user" + std::to_string(i), "password" + std::to_string(i),
                                           "null", "null", i % 2 ? "renren.com" : "163.com", i % 3 ? "yes" : "no"};
        payload += qingli::FormatAccountLine(record);
        payload += "<a>";
    }
    return payload;
}

void BM_LoadAccountList(benchmark::State& state) {
    const std::string payload = MakePayload(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qingli::AccountList list;
        list.LoadAccountList(payload);
        benchmark::DoNotOptimize(list.lines().data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_LoadAccountList)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_EnabledUserNames(benchmark::State& state) {
    qingli::AccountList list;
    list.LoadAccountList(MakePayload(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(list.EnabledUserNames("renren.com"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnabledUserNames)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
