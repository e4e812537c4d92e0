#include "engine/Messenger.h"

#include <QCborArray>
#include <QCborMap>
#include <benchmark/benchmark.h>

// Encoding and decoding of one platform call with a list argument of the given length.
static void BM_MessengerCallCodec(benchmark::State& state) {
    QCborArray list;
    for (int i = 0; i < state.range(0); ++i)
        list.append(i * 0.5);
    const engine::MethodCall call{QStringLiteral("write"), QCborMap{{QStringLiteral("values"), list}}};
    for (auto _ : state) {
        engine::MethodCall decoded;
        const QByteArray bytes = engine::Messenger::encodeCall(call);
        benchmark::DoNotOptimize(engine::Messenger::decodeCall(bytes, &decoded));
    }
}
BENCHMARK(BM_MessengerCallCodec)->Arg(10)->Arg(10000);
