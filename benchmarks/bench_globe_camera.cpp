// bench-globe-camera: the globe's per-vertex geometry, its ray casts and the
// camera's tick, as the library ships them (-O2, no context).
//
//   cluster-10000-ms  the pins' clustering pass of one frame over 10,000
//                     pins of 2,500 persons, each at a place of its own (the
//                     maps benchmark's tree, as plain data), the whole globe
//                     in view at scale 1: the median over a turn of the
//                     camera about the polar axis in steps of 5 degrees

#include "BenchSupport.h"
#include "GlobePinsBenchData.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A tile of the drawing grid: 17 × 17 vertices, each placed on the sphere,
// shaded for the sun and tested for the far side, as a frame does.
constexpr int kGridSide = 17;

void BM_TileVertices(benchmark::State& state)
{
    const TileBounds bounds = tileBounds(37, 21, 6);
    const CartesianPoint sun = normalizedVector({0.3f, 0.4f, 0.8f});
    float sum = 0;
    for (auto _ : state) {
        for (int row = 0; row < kGridSide; ++row) {
            const float theta = bounds.north + (bounds.south - bounds.north) * row / (kGridSide - 1);
            for (int column = 0; column < kGridSide; ++column) {
                const float phi = bounds.west + (bounds.east - bounds.west) * column / (kGridSide - 1);
                const PolarLocation p = {2, phi, theta};
                const CartesianPoint v = polarToCartesian(p);
                const GlobeVertexColor color = vertexColorForNormal(v, sun, 2);
                sum += color.blue + (isOnFarSide(p, -170, -45) ? 1 : 0);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}
BENCHMARK(BM_TileVertices)->MinTime(0.5);

// The ray of the hover test, at changing points of a 1600 × 1200 view.
void BM_RayCast(benchmark::State& state)
{
    GlobeCamera camera;
    camera.setScale(1);
    const GlobeProjection projection = camera.projection(1600, 1200, 2);
    CartesianPoint hits[2];
    int i = 0;
    int hitCount = 0;
    for (auto _ : state) {
        const float x = 300 + float(i % 200);
        const float y = 200 + float((i / 200) % 200);
        hitCount += projection.intersectionPoints(hits, x, y, {0, 0, 0}, 2.1f) ? 1 : 0;
        ++i;
    }
    benchmark::DoNotOptimize(hitCount);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayCast)->MinTime(0.5);

// One render-loop tick with momentum and all three animations running.
void BM_CameraTick(benchmark::State& state)
{
    GlobeCamera camera;
    int ticks = 0;
    for (auto _ : state) {
        if (ticks % 40 == 0) {
            camera.mouseDragged(3, 2, 1, 0);
            camera.mouseUp(0);
            camera.setScaleT(ticks % 80 == 0 ? 2.0f : 0.5f, 1);
            camera.moveToLocation({2, 1.0f, 0.5f});
        }
        camera.handle(0.02, false);
        ++ticks;
    }
    benchmark::DoNotOptimize(camera.xRot());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraTick)->MinTime(0.5);

// The median time of one clustering pass while the camera turns once.
double clusterMilliseconds(int& representatives)
{
    OSMPinSet pins(GlobeCamera().earthRadius());
    pins.setPersonDicts(GlobePinsBenchData::mapsBenchmarkPersons());
    if (pins.pins().size() != 10000) qFatal("expected 10,000 pins, got %d", int(pins.pins().size()));
    pins.setPinHeight(OSMPinSet::pinHeightForScale(1, 1));
    pins.setPinRadius(0.5f * pins.pinHeight());
    const float queryRadius = 2 * pins.pinRadius();
    const GlobeCamera camera;
    OSMPinViewState view;
    view.intersects = false;
    view.yRot = camera.yRot();
    std::vector<double> times;
    representatives = 0;
    for (int turn = 0; turn < 3; ++turn) {
        for (int step = 0; step < 72; ++step) {
            view.xRot = camera.xRot() + 5.0f * float(step);
            const auto start = std::chrono::steady_clock::now();
            const std::vector<OSMPin*>& drawn = pins.getPinsForQueryRadius(queryRadius, view);
            const double ms = Bench::millisecondsSince(start);
            // The first turn warms the storage the pass reuses.
            if (turn > 0) times.push_back(ms);
            representatives = std::max(representatives, int(drawn.size()));
        }
    }
    return Bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    const auto results = Bench::runRegisteredBenchmarks(argc, argv);
    for (const Bench::Result& result : results) {
        if (result.name.rfind("BM_TileVertices", 0) == 0)
            Bench::report(QStringLiteral("tile-vertex-ns"), 1e9 / result.itemsPerSecond, 2);
        else if (result.name.rfind("BM_RayCast", 0) == 0)
            Bench::report(QStringLiteral("ray-cast-ns"), result.realTimeNs, 1);
        else if (result.name.rfind("BM_CameraTick", 0) == 0)
            Bench::report(QStringLiteral("camera-tick-ns"), result.realTimeNs, 1);
    }
    int representatives = 0;
    Bench::report(QStringLiteral("cluster-10000-ms"), clusterMilliseconds(representatives), 3);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) Bench::report(QStringLiteral("cluster-10000-max-drawn"), representatives, 0);
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return results.empty() ? 1 : 0;
}
