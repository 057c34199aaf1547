// The balance report's pictures, drawn with PLplot's cairo PNG device.
#include "app/Simulate.h"

#include <algorithm>
#include <cmath>
#include <plplot.h>
#include <string>
#include <vector>

namespace {

// x and y run in parallel: Chart passes x.size() as the point count for both, so y must hold at
// least as many values as x.
struct Series {
    std::string label;
    std::vector<PLFLT> x;
    std::vector<PLFLT> y;
    int colour;      // an entry of the palette below
    int style;       // 1 solid, 2 and up dashed
    int symbol = -1; // a point symbol code, or none
};

// White paper, black ink, then the series' colours.
void Palette() {
    // Chart runs this before plinit, so that entry 0 is already white when PLplot starts the page
    // and uses it as the background.
    plscol0(0, 255, 255, 255);
    plscol0(1, 0, 0, 0);
    plscol0(2, 200, 60, 50);   // red
    plscol0(3, 40, 110, 190);  // blue
    plscol0(4, 60, 150, 60);   // green
    plscol0(5, 230, 150, 30);  // amber
    plscol0(6, 120, 120, 120); // grey
}

// One chart: axes over [x0, x1] x [y0, y1] (y as powers of ten when `logY`), the series and a
// legend in the corner given, inside the axes.
core::Status Chart(const std::string& path, const std::string& title, const std::string& xLabel,
                   const std::string& yLabel, PLFLT x0, PLFLT x1, PLFLT y0, PLFLT y1, bool logY,
                   const std::vector<Series>& series, PLINT corner = PL_POSITION_TOP | PL_POSITION_LEFT) {
    // Each chart is a PLplot session of its own. The device, file name and geometry are start-up
    // settings that plinit takes up, so they must be set before it, and plend closes the file
    // before the next chart begins.
    plsdev("pngcairo");
    plsfnam(path.c_str());
    plsetopt("geometry", "1200x720");
    Palette();
    plinit();
    plcol0(1);
    // With `logY` the y limits are exponents, not amounts: 0 to 4.2 spans 1 to about 15,800.
    plenv(x0, x1, y0, y1, 0, logY ? 20 : 2); // 20: logarithmic y with a grid; 2: linear with a grid
    pllab(xLabel.c_str(), yLabel.c_str(), title.c_str());
    std::vector<PLINT> options;
    std::vector<PLINT> colours;
    std::vector<PLINT> styles;
    std::vector<PLFLT> widths;
    std::vector<PLFLT> scales;
    std::vector<PLINT> counts;
    std::vector<std::string> symbolTexts;
    std::vector<const char*> texts;
    std::vector<const char*> symbols;
    for (const Series& one : series) {
        // A copy, so the logarithms below leave the caller's series in plain units.
        std::vector<PLFLT> y = one.y;
        if (logY) {
            for (PLFLT& value : y) {
                // The logarithm of zero is minus infinity, which cannot be plotted. The tiny lower
                // bound turns it into -9 instead.
                value = std::log10(std::max(value, static_cast<PLFLT>(1e-9)));
            }
        }
        plcol0(one.colour);
        pllsty(one.style);
        plwidth(2.0);
        // A series with a single point has no line to draw and shows only its symbol, if it has
        // one.
        if (one.x.size() > 1) {
            plline(static_cast<PLINT>(one.x.size()), one.x.data(), y.data());
        }
        if (one.symbol >= 0) {
            plpoin(static_cast<PLINT>(one.x.size()), one.x.data(), y.data(), one.symbol);
        }
        // The legend vectors get one entry per series in the same order, because pllegend reads
        // them all by the same index.
        options.push_back(PL_LEGEND_LINE | (one.symbol >= 0 ? PL_LEGEND_SYMBOL : 0));
        colours.push_back(one.colour);
        styles.push_back(one.style);
        widths.push_back(2.0);
        scales.push_back(1.0);
        counts.push_back(one.symbol >= 0 ? 3 : 0);
        symbolTexts.push_back(one.symbol >= 0 ? "●" : "");
        texts.push_back(one.label.c_str());
    }
    // The pointers are collected only once symbolTexts is complete. Taken inside the loop above,
    // they would dangle as soon as a later push_back moved the strings. The label pointers need no
    // such care, since `series` does not change here.
    for (const std::string& text : symbolTexts) {
        symbols.push_back(text.c_str());
    }
    pllsty(1);
    plcol0(1);
    PLFLT width = 0.0;
    PLFLT height = 0.0;
    pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, corner | PL_POSITION_INSIDE,
             0.02, 0.02, 0.08, 0, 1, 1, 0, 0, static_cast<PLINT>(series.size()), options.data(), 1.0, 1.0,
             2.0, 0.0, colours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(),
             styles.data(), widths.data(), colours.data(), scales.data(), counts.data(), symbols.data());
    plend();
    return core::Success();
}

// `floor` is the least result: it is what comes back for empty series, and it keeps an axis from
// shrinking to nothing when the values are small.
PLFLT Highest(const std::vector<Series>& series, PLFLT floor) {
    PLFLT top = floor;
    for (const Series& one : series) {
        for (PLFLT value : one.y) {
            top = std::max(top, value);
        }
    }
    return top;
}

} // namespace

// Writes three charts in turn and stops at the first failure, leaving the pictures already written
// in place. The rounds must come in ascending order, since the first and last entries set the x
// axis.
core::Status WriteBalancePlots(const std::string& folder, const std::vector<RoundSummary>& rounds,
                               const std::string& strategy) {
    if (rounds.empty()) {
        return core::Fail("no rounds to plot");
    }
    // Half a round of margin keeps the end points off the frame and gives the axis a width even
    // for one round: round 7 alone spans 6.5 to 7.5.
    const PLFLT first = rounds.front().round - 0.5;
    const PLFLT last = rounds.back().round + 0.5;
    Series wins{"win rate", {}, {}, 3, 1, 17};
    Series median{"median time to win", {}, {}, 3, 1, 17};
    Series slow{"90th percentile", {}, {}, 2, 2, 17};
    Series oneDay{"target: one day (144 s)", {}, {}, 4, 3};
    Series fourDays{"target: four days (576 s)", {}, {}, 5, 3};
    Series income{"income", {}, {}, 6, 1, 17};
    Series sales{"animals sold", {}, {}, 4, 1, 17};
    Series pickups{"pickups", {}, {}, 5, 1, 17};
    for (const RoundSummary& round : rounds) {
        const auto r = static_cast<PLFLT>(round.round);
        wins.x.push_back(r);
        wins.y.push_back(round.winRate);
        // A round without wins has no time to win, so it gets no point, and the line joins its
        // neighbours straight across the gap.
        if (round.wins > 0) {
            median.x.push_back(r);
            median.y.push_back(round.medianSecondsToWin);
            slow.x.push_back(r);
            slow.y.push_back(round.p90SecondsToWin);
        }
        income.x.push_back(r);
        // The gold chart is logarithmic, so amounts under 1 are raised to 1, whose logarithm of 0
        // is the bottom of the axis.
        income.y.push_back(std::max(round.meanIncomeGold, 1.0));
        sales.x.push_back(r);
        sales.y.push_back(std::max(round.meanSalesGold, 1.0));
        pickups.x.push_back(r);
        pickups.y.push_back(std::max(round.meanPickupGold, 1.0));
    }
    oneDay.x = {first, last};
    oneDay.y = {144.0, 144.0};
    fourDays.x = {first, last};
    fourDays.y = {576.0, 576.0};
    const std::string by = " (" + strategy + ")";
    if (auto done = Chart(folder + "/win-rate.png", "Win rate by round" + by, "round", "rounds won", first,
                          last, 0.0, 1.05, false, {wins}, PL_POSITION_BOTTOM | PL_POSITION_LEFT);
        !done) {
        return done;
    }
    std::vector<Series> times = {median, slow, oneDay, fourDays};
    // The 600 keeps the four-day target in view even when wins are quick, giving an axis up to
    // 660. A slowest value of 900 gives 990.
    if (auto done =
            Chart(folder + "/time-to-win.png", "Time to win by round" + by, "round", "seconds of game time",
                  first, last, 0.0, Highest(times, 600.0) * 1.1, false, times);
        !done) {
        return done;
    }
    std::vector<Series> gold = {income, sales, pickups};
    // The top is the next whole power of ten plus a little room: a highest value of 3,500 has the
    // logarithm 3.54, which rounds up to 4 and gives 4.2. The least top is 1.2.
    return Chart(folder + "/gold-sources.png", "Gold earned by source, mean per round" + by, "round", "gold",
                 first, last, 0.0, std::ceil(std::log10(Highest(gold, 10.0))) + 0.2, true, gold);
}
