// The browser build draws no balance plots (the plotting library is a native one): `simulate` there
// writes its tables and says so.
#include "app/Simulate.h"

core::Status WriteBalancePlots(const std::string&, const std::vector<RoundSummary>&, const std::string&) {
    return core::Fail("the browser build draws no plots; run simulate natively for them");
}
