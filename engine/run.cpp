/*
 * Prepares a figure set and hands it to the frame loop; animate owns the set for the whole run.
 * Seeding comes before the figures are made because they draw from the same random source, so the
 * same seed, settings and surface size repeat the same automatic figures.
 */
#include "engine/run.h"

#include <memory>

#include "platform/runtime/canvas.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/random_source.h"

namespace dedurovaz {

void setUp(FigureSet &figures, const RunRequest &request, const RunServices &services, RunHost &host)
{
    services.canvas.clear();
    services.random.seed(request.seed.value_or(
        static_cast<std::uint64_t>(services.clock.now().secondsSinceMidnight())));
    fillTables(figures);
    const RunSettings &settings = request.settings;
    if (settings.manual) {
        generateManual(figures, settings, request.rows, services.random);
        host.hiderows(settings.figs);
        services.canvas.clear();
    } else {
        generateAutomatic(figures, settings, services.random, services.canvas);
    }
    host.setUpDone(figures);
}

RunResult animate(const RunRequest &request, const RunServices &services, RunHost &host)
{
    // A run's figures are some tens of kilobytes: kept off the stack.
    const auto figures = std::make_unique<FigureSet>();
    // The frames need the tables and figures this leaves in the set.
    setUp(*figures, request, services, host);
    return runFrames(*figures, request.settings, request.runTime, services, host, request.maxFrames);
}

} // namespace dedurovaz
